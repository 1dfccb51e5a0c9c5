// Key presses reach the page in their own queue, apart from pointer events: on
// a busy machine a click can be handled while keys typed before it are still on
// their way. The host holds a click until the keys before it have been handled,
// but for 1 s at most; slower than that, the submit still gives the keys time to
// land before the form is read.
import { useEffect } from 'react';

export const keySettling = {
  /** How long no key event must have been handled before the keyboard counts as settled. */
  quietMs: 500,
  /** The longest a click waits for the keyboard, however busy the machine. */
  longestWaitMs: 4000,
};

const KEY_EVENTS = ['keydown', 'keyup', 'input'] as const;

let lastKeyHandledAt = Number.NEGATIVE_INFINITY;

// Listens on the window in the bubbling phase: it runs after the page's own
// handlers, so the time taken is that of the end of the key's handling.
function noteKey() {
  lastKeyHandledAt = performance.now();
}

/** Watches the keyboard while the calling component is mounted. */
export function useKeyWatch() {
  useEffect(() => {
    for (const type of KEY_EVENTS) window.addEventListener(type, noteKey);
    return () => {
      for (const type of KEY_EVENTS) window.removeEventListener(type, noteKey);
    };
  }, []);
}

/**
 * Null when no key event was handled lately; otherwise a promise that resolves
 * once none has been for `keySettling.quietMs`.
 */
export function keysSettled(): Promise<void> | null {
  const { quietMs, longestWaitMs } = keySettling;
  const started = performance.now();
  const waitFor = () => quietMs - (performance.now() - lastKeyHandledAt);
  if (waitFor() <= 0) return null;
  return new Promise((resolve) => {
    const check = () => {
      const left = waitFor();
      if (left <= 0 || performance.now() - started >= longestWaitMs) resolve();
      else setTimeout(check, left);
    };
    check();
  });
}
