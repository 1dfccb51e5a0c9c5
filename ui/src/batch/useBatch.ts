// The batch's life as a hook: the state of batchState.ts, fed by the host's
// events, with the operations that start, cancel and answer a batch.
import { useCallback, useReducer, useRef } from 'react';
import {
  cancelBatches,
  errorText,
  resolveConflict,
  type BatchResult,
  type BytesPayload,
  type ConflictChoice,
  type ConflictPayload,
  type ProgressPayload,
  type StagePayload,
} from '../host';
import type { Mode } from '../modes';
import {
  useBytesEvents,
  useConflictEvents,
  useProgressEvents,
  useStageEvents,
} from '../useHostEvents';
import { batchReducer, idleBatch, type BatchState } from './batchState';

/** How a batch the page ran came back: its answer, or the host's refusal. */
export type BatchAnswer = { result: BatchResult } | { refused: string };

export interface Batch {
  state: BatchState;
  /**
   * Whether a batch runs or is about to: set synchronously, so a second click
   * before the next render cannot start a second batch.
   */
  isClaimed: () => boolean;
  /** Claims the page before a batch starts; false when it was claimed already. */
  claim: () => boolean;
  /** Gives up a claim made for a batch that then did not start. */
  release: () => void;
  /**
   * Runs a batch under a claim made before, and gives the claim up when it
   * answers. `recursive`: the batch walks selected folders.
   */
  run: (
    mode: Mode,
    request: () => Promise<BatchResult>,
    recursive?: boolean,
  ) => Promise<BatchAnswer>;
  /** Stops the batches this window runs; a failed cancel leaves them running, unreported. */
  cancel: () => Promise<void>;
  /** Answers the oldest question; an answer the host refuses (the batch ended meanwhile) is dropped. */
  answerConflict: (choice: ConflictChoice, applyToRest: boolean) => void;
  clearResult: () => void;
}

export function useBatch(): Batch {
  const [state, dispatch] = useReducer(batchReducer, idleBatch);
  const claimed = useRef(false);
  const cancelling = useRef(false);

  const onProgress = useCallback(
    (payload: ProgressPayload) => dispatch({ type: 'progress', payload }),
    [],
  );
  useProgressEvents(onProgress);
  const onBytes = useCallback(
    (payload: BytesPayload) => dispatch({ type: 'bytes', payload, at: performance.now() }),
    [],
  );
  useBytesEvents(onBytes);
  const onStage = useCallback((payload: StagePayload) => dispatch({ type: 'stage', payload }), []);
  useStageEvents(onStage);
  const onConflict = useCallback(
    (conflict: ConflictPayload) => dispatch({ type: 'conflictAsked', conflict }),
    [],
  );
  useConflictEvents(onConflict);

  const isClaimed = useCallback(() => claimed.current, []);
  const claim = useCallback(() => {
    if (claimed.current) return false;
    claimed.current = true;
    return true;
  }, []);
  const release = useCallback(() => {
    claimed.current = false;
  }, []);

  const run = useCallback(
    async (mode: Mode, request: () => Promise<BatchResult>, recursive = false) => {
    dispatch({ type: 'started', at: performance.now(), recursive });
    try {
      const result = await request();
      dispatch({ type: 'ended', result: { mode, result } });
      return { result };
    } catch (reason) {
      dispatch({ type: 'ended', result: null });
      return { refused: errorText(reason) };
    } finally {
      claimed.current = false;
    }
    },
    [],
  );

  const cancel = useCallback(async () => {
    if (cancelling.current) return;
    cancelling.current = true;
    dispatch({ type: 'cancelAsked' });
    await cancelBatches().catch(() => 0);
    cancelling.current = false;
    dispatch({ type: 'cancelAnswered' });
  }, []);

  const answerConflict = (choice: ConflictChoice, applyToRest: boolean) => {
    const [asked] = state.conflicts;
    if (!asked) return;
    dispatch({ type: 'conflictAnswered', id: asked.id });
    resolveConflict(asked.id, choice, applyToRest).catch(() => {});
  };

  const clearResult = useCallback(() => dispatch({ type: 'resultCleared' }), []);

  return { state, isClaimed, claim, release, run, cancel, answerConflict, clearResult };
}
