// A batch's life on the page, from the click that starts it to its answer:
// what runs, how far it got, the questions it asks and what it answered.
// Pure: the times events arrived come with them.
import { addSample, type ByteTrack } from '../byteProgress';
import type {
  BatchResult,
  BytesPayload,
  ConflictPayload,
  ProgressPayload,
  StagePayload,
} from '../host';
import type { Mode } from '../modes';

/** A finished batch's answer, with the mode it ran in. */
export interface ShownResult {
  mode: Mode;
  result: BatchResult;
}

export interface BatchState {
  busy: boolean;
  /** When the running batch started, on the clock the byte samples use. */
  startedAt: number;
  progress: ProgressPayload | null;
  bytes: ByteTrack | null;
  /** The input (its `current`) whose key is being derived, while one is. */
  derivingKeyOf: number | null;
  /** The batch walks selected folders: its count is of the files found in them. */
  recursive: boolean;
  /** Files the walk of the selected folders has found so far; null before it reports. */
  scanned: number | null;
  /** A cancel was asked for and has not been answered yet. */
  cancelling: boolean;
  result: ShownResult | null;
  /** The result shown before the running batch started: the latest again if it does nothing. */
  previous: ShownResult | null;
  /**
   * Batches answered since the page loaded, whatever their outcome: a record a
   * watcher can wait on, where the progress and result areas come and go.
   */
  finished: number;
  /** Questions about existing files, oldest first. */
  conflicts: ConflictPayload[];
}

export type BatchEvent =
  | { type: 'started'; at: number; recursive?: boolean }
  | { type: 'progress'; payload: ProgressPayload }
  | { type: 'bytes'; payload: BytesPayload; at: number }
  | { type: 'stage'; payload: StagePayload }
  | { type: 'conflictAsked'; conflict: ConflictPayload }
  | { type: 'conflictAnswered'; id: number }
  | { type: 'cancelAsked' }
  | { type: 'cancelAnswered' }
  /** The batch answered: `result` is its answer, or null when it was refused and did nothing. */
  | { type: 'ended'; result: ShownResult | null }
  /** The form changed so that the last answer no longer belongs to it. */
  | { type: 'resultCleared' };

export const idleBatch: BatchState = {
  busy: false,
  startedAt: 0,
  progress: null,
  bytes: null,
  derivingKeyOf: null,
  recursive: false,
  scanned: null,
  cancelling: false,
  result: null,
  previous: null,
  finished: 0,
  conflicts: [],
};

export function batchReducer(state: BatchState, event: BatchEvent): BatchState {
  switch (event.type) {
    case 'started':
      // The last batch's rows would read as this one's while it runs.
      return {
        ...state,
        busy: true,
        startedAt: event.at,
        progress: null,
        bytes: null,
        derivingKeyOf: null,
        recursive: event.recursive ?? false,
        scanned: null,
        result: null,
        previous: state.result,
      };
    case 'progress':
      return { ...state, progress: event.payload };
    case 'bytes': {
      // Counts that arrive while no batch of this page runs are not shown.
      if (!state.busy) return state;
      const { done_bytes, total_bytes } = event.payload;
      const track = state.bytes ?? { startedAt: state.startedAt, totalBytes: total_bytes, samples: [] };
      return { ...state, bytes: addSample(track, total_bytes, { at: event.at, doneBytes: done_bytes }) };
    }
    case 'stage': {
      if (!state.busy) return state;
      const { payload } = event;
      if (payload.stage === 'scan') return { ...state, scanned: payload.files };
      return { ...state, derivingKeyOf: payload.stage === 'key' ? payload.current : null };
    }
    case 'conflictAsked':
      // Taken even when no batch of this page runs: a batch that outlived a reload waits too.
      return { ...state, conflicts: [...state.conflicts, event.conflict] };
    case 'conflictAnswered':
      return { ...state, conflicts: state.conflicts.filter((conflict) => conflict.id !== event.id) };
    case 'cancelAsked':
      return { ...state, cancelling: true };
    case 'cancelAnswered':
      return { ...state, cancelling: false };
    case 'ended':
      return {
        ...state,
        busy: false,
        progress: null,
        bytes: null,
        derivingKeyOf: null,
        scanned: null,
        // A batch that did nothing leaves the last results the latest.
        result: event.result ?? state.previous,
        previous: null,
        // A question still open belongs to the batch that just ended.
        conflicts: [],
        finished: state.finished + 1,
      };
    case 'resultCleared':
      return { ...state, result: null };
  }
}

/**
 * The files found so far while the selected folders are walked, or null once the
 * work on them has begun (or when nothing is walked).
 */
export function scanning({ busy, scanned, progress }: BatchState): number | null {
  if (!busy || scanned === null) return null;
  return progress === null || progress.status === 'starting' ? scanned : null;
}
