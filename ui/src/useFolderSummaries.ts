// What each selected folder holds, asked of the host a few folders at a time: a
// selection of thousands of folders makes no storm of calls, and the page draws
// each answer as it comes.
import { useEffect, useReducer, useState } from 'react';
import { errorText, folderSummary, type FolderSummary } from './host';

/** Walks the host runs at once. */
const AT_ONCE = 2;

/** A folder's summary, or why the host could not make one. */
export type FolderLook = { summary: FolderSummary } | { error: string };

/**
 * The summaries asked for and answered. A folder leaves the record when it
 * leaves the selection, so choosing it again counts it again.
 */
class SummaryRequests {
  readonly looks = new Map<string, FolderLook>();
  private readonly asked = new Set<string>();
  private wanted = new Set<string>();
  private queue: readonly string[] = [];
  private queued = 0;
  private running = 0;
  private onAnswer: (() => void) | null = null;

  /** Who is told of every answer kept; null while no page shows them. */
  tell(onAnswer: (() => void) | null) {
    this.onAnswer = onAnswer;
  }

  want(folders: readonly string[]) {
    this.wanted = new Set(folders);
    for (const path of [...this.asked]) {
      if (this.wanted.has(path)) continue;
      this.asked.delete(path);
      this.looks.delete(path);
    }
    this.queue = folders.filter((path) => !this.asked.has(path));
    this.queued = 0;
    this.next();
  }

  private next() {
    while (this.running < AT_ONCE && this.queued < this.queue.length) {
      const path = this.queue[this.queued];
      this.queued += 1;
      if (this.asked.has(path) || !this.wanted.has(path)) continue;
      this.asked.add(path);
      this.running += 1;
      folderSummary(path)
        .then(
          (summary): FolderLook => ({ summary }),
          (reason): FolderLook => ({ error: errorText(reason) }),
        )
        .then((look) => this.answered(path, look));
    }
  }

  private answered(path: string, look: FolderLook) {
    this.running -= 1;
    if (this.wanted.has(path)) {
      this.looks.set(path, look);
      this.onAnswer?.();
    } else {
      this.asked.delete(path);
    }
    this.next();
  }
}

/** The look of each selected folder the host has answered for, by path. */
export function useFolderSummaries(folders: readonly string[]): ReadonlyMap<string, FolderLook> {
  const [requests] = useState(() => new SummaryRequests());
  const [, answered] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    requests.tell(answered);
    return () => requests.tell(null);
  }, [requests]);
  useEffect(() => requests.want(folders), [requests, folders]);
  return requests.looks;
}
