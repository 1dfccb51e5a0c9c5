import { useEffect, useRef } from 'react';
import {
  listen,
  listenBytes,
  listenConflict,
  listenDrag,
  listenOpened,
  listenStage,
  takeOpenedFiles,
  unlisten,
  type BytesEventName,
  type BytesPayload,
  type ConflictPayload,
  type DragEventName,
  type DropPayload,
  type HostEventName,
  type OpenedFiles,
  type ProgressEventName,
  type ProgressPayload,
  type StageEventName,
  type StagePayload,
} from './host';

const PROGRESS_EVENTS: ProgressEventName[] = ['encrypt-progress', 'decrypt-progress'];
const BYTES_EVENTS: BytesEventName[] = ['encrypt-bytes', 'decrypt-bytes'];
const STAGE_EVENTS: StageEventName[] = ['encrypt-stage', 'decrypt-stage'];

export type Subscription = [HostEventName, () => Promise<number>];

/**
 * Subscribes to every entry and returns the undo for an effect's cleanup. A
 * subscription that resolves after the cleanup is dropped at once, so none is
 * left behind.
 */
export function subscribeAll(subscriptions: Subscription[]): () => void {
  let active = true;
  const pending = subscriptions.map(([event, subscribe]) =>
    subscribe().then(
      (id) => {
        if (!active) unlisten(event, id).catch(() => {});
        return { event, id };
      },
      () => null,
    ),
  );
  return () => {
    active = false;
    for (const subscription of pending) {
      subscription.then((found) => {
        if (found) unlisten(found.event, found.id).catch(() => {});
      });
    }
  };
}

/** Feeds every progress event, of either mode, to `onProgress` while mounted. */
export function useProgressEvents(onProgress: (payload: ProgressPayload) => void) {
  useEffect(
    () => subscribeAll(PROGRESS_EVENTS.map((event) => [event, () => listen(event, onProgress)])),
    [onProgress],
  );
}

/** Feeds every byte count event, of either mode, to `onBytes` while mounted. */
export function useBytesEvents(onBytes: (payload: BytesPayload) => void) {
  useEffect(
    () => subscribeAll(BYTES_EVENTS.map((event) => [event, () => listenBytes(event, onBytes)])),
    [onBytes],
  );
}

/** Feeds every key-derivation stage event, of either mode, to `onStage` while mounted. */
export function useStageEvents(onStage: (payload: StagePayload) => void) {
  useEffect(
    () => subscribeAll(STAGE_EVENTS.map((event) => [event, () => listenStage(event, onStage)])),
    [onStage],
  );
}

/** Feeds every question of a batch under the "ask" policy to `onConflict` while mounted. */
export function useConflictEvents(onConflict: (payload: ConflictPayload) => void) {
  useEffect(
    () => subscribeAll([['file-conflict', () => listenConflict(onConflict)]]),
    [onConflict],
  );
}

export interface DragHandlers {
  onEnter: () => void;
  onLeave: () => void;
  onDrop: (payload: DropPayload) => void;
}

/**
 * Feeds the window's drag-and-drop events to the latest handlers. The
 * subscriptions are made once; the handlers may change on every render.
 */
export function useDragEvents(handlers: DragHandlers) {
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });
  useEffect(() => {
    const entries: Array<[DragEventName, () => Promise<number>]> = [
      ['drag-enter', () => listenDrag('drag-enter', () => latest.current.onEnter())],
      ['drag-leave', () => listenDrag('drag-leave', () => latest.current.onLeave())],
      ['drag-drop', () => listenDrag('drag-drop', (payload) => latest.current.onDrop(payload))],
    ];
    return subscribeAll(entries);
  }, []);
}

/**
 * Feeds the files launches hand to the window to the latest handler: first the
 * ones that came before the page was listening, then each new one. The host
 * queues until asked, so the listener goes in first and nothing falls between.
 */
export function useOpenedFiles(onOpened: (opened: OpenedFiles) => void) {
  const latest = useRef(onOpened);
  useEffect(() => {
    latest.current = onOpened;
  });
  useEffect(() => {
    let active = true;
    let subscribed: number | null = null;
    listenOpened((opened) => latest.current(opened))
      .then((id) => {
        if (active) subscribed = id;
        else unlisten('files-opened', id).catch(() => {});
        // Taken even after a cleanup: the host hands each set over once, and a
        // remount (as in strict mode) still wants it.
        return takeOpenedFiles();
      })
      .then((queued) => queued.forEach((opened) => latest.current(opened)))
      .catch(() => {});
    return () => {
      active = false;
      if (subscribed !== null) unlisten('files-opened', subscribed).catch(() => {});
    };
  }, []);
}
