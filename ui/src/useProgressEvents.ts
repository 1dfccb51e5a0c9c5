import { useEffect } from 'react';
import { listen, unlisten, type ProgressEventName, type ProgressPayload } from './host';

const PROGRESS_EVENTS: ProgressEventName[] = ['encrypt-progress', 'decrypt-progress'];

/**
 * Feeds every progress event, of either mode, to `onProgress` while the
 * calling component is mounted. A subscription that resolves after unmount is
 * dropped at once, so none is left behind.
 */
export function useProgressEvents(onProgress: (payload: ProgressPayload) => void) {
  useEffect(() => {
    let mounted = true;
    const subscriptions = PROGRESS_EVENTS.map((event) =>
      listen(event, onProgress).then(
        (id) => {
          if (!mounted) unlisten(event, id).catch(() => {});
          return { event, id };
        },
        () => null,
      ),
    );
    return () => {
      mounted = false;
      for (const subscription of subscriptions) {
        subscription.then((found) => {
          if (found) unlisten(found.event, found.id).catch(() => {});
        });
      }
    };
  }, [onProgress]);
}
