// What the early script hands the main script, and the globals both read.
import type { EarlyRecorder } from './recorder';
import type { FirstScreenVariant } from './variant';

/** The host events that input gives the page: recorded until the page is live. */
export const EARLY_HOST_EVENTS = ['drag-drop'] as const;

export interface EarlyStart {
  /** The prerendered screen in the root: the page hydrates it with the same state. */
  variant: FirstScreenVariant;
  recorder: EarlyRecorder;
  /** Ends the early script's own listening to the host's events. */
  stopHostEvents: () => void;
}

declare global {
  interface Window {
    __SEALDROP_EARLY__?: EarlyStart;
    /** The user's locale as the host read it, set before any page script runs. */
    __SEALDROP_LOCALE__?: { locale: string; language: string };
    /** The bridge's delivery of a host event to the page's listeners. */
    __SEALDROP_DISPATCH__?: (event: string, payload: unknown) => void;
  }
}
