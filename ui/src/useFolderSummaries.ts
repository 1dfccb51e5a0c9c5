// What each selected folder holds, asked of the host a few folders at a time: a
// selection of thousands of folders makes no storm of calls, and the page draws
// each answer as it comes.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, folderSummary, type FolderSummary } from './host';

/** Walks the host runs at once. */
const AT_ONCE = 2;

/** A folder's summary, or why the host could not make one. */
export type FolderLook = { summary: FolderSummary } | { error: string };

/**
 * The looks of the folders answered so far, by path. A folder leaves the record
 * when it leaves the selection, so choosing it again counts it again.
 */
export function useFolderSummaries(folders: readonly string[]): (path: string) => FolderLook | undefined {
  const [, setAnswered] = useState(0);
  const looks = useRef(new Map<string, FolderLook>());
  const asked = useRef(new Set<string>());
  const wanted = useRef(new Set<string>());
  const queue = useRef<string[]>([]);
  const queued = useRef(0);
  const running = useRef(0);
  const mounted = useRef(true);

  const next = useCallback(() => {
    while (running.current < AT_ONCE && queued.current < queue.current.length) {
      const path = queue.current[queued.current];
      queued.current += 1;
      if (asked.current.has(path) || !wanted.current.has(path)) continue;
      asked.current.add(path);
      running.current += 1;
      folderSummary(path)
        .then(
          (summary): FolderLook => ({ summary }),
          (reason): FolderLook => ({ error: errorText(reason) }),
        )
        .then((look) => {
          running.current -= 1;
          if (!mounted.current) return;
          if (wanted.current.has(path)) {
            looks.current.set(path, look);
            setAnswered((count) => count + 1);
          } else {
            asked.current.delete(path);
          }
          next();
        });
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    wanted.current = new Set(folders);
    for (const path of [...asked.current])
      if (!wanted.current.has(path)) {
        asked.current.delete(path);
        looks.current.delete(path);
      }
    queue.current = folders.filter((path) => !asked.current.has(path));
    queued.current = 0;
    next();
  }, [folders, next]);

  return useCallback((path: string) => looks.current.get(path), []);
}
