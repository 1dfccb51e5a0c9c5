// The window's own state as the page follows it: maximised or not, and the
// requests to close it.
import { useEffect, useState } from 'react';
import { isMaximized, listenWindow } from './host';
import { subscribeAll } from './useHostEvents';

/**
 * Whether the window is maximised now, whoever maximised it (the title bar, a
 * double click on it, the window manager). Subscribes first, then asks once: an
 * event that comes while the question is out is newer than its answer.
 */
export function useWindowMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let mounted = true;
    let eventsSeen = 0;
    const undo = subscribeAll([
      [
        'maximized-changed',
        () =>
          listenWindow('maximized-changed', (payload) => {
            eventsSeen += 1;
            if (mounted) setMaximized(payload.maximized);
          }).then((id) => {
            const seenBefore = eventsSeen;
            isMaximized().then(
              (answer) => {
                if (mounted && eventsSeen === seenBefore) setMaximized(answer);
              },
              () => {},
            );
            return id;
          }),
      ],
    ]);
    return () => {
      mounted = false;
      undo();
    };
  }, []);
  return maximized;
}

/**
 * Calls `onRequest` whenever something asks the window to close, the page's own
 * close button included. While this is mounted the window stays open until the
 * page destroys it.
 */
export function useCloseRequests(onRequest: () => void) {
  useEffect(
    () => subscribeAll([['close-requested', () => listenWindow('close-requested', onRequest)]]),
    [onRequest],
  );
}
