// Test double of the host module: every operation is a mock, and event
// listeners are kept so a test can emit events the way the host would.
import { vi } from 'vitest';
import type * as Host from '../host';

/** Every event the page can listen to, with its payload. */
interface EventPayloads extends Host.DragEvents, Host.WindowEvents {
  'encrypt-progress': Host.ProgressPayload;
  'decrypt-progress': Host.ProgressPayload;
  'encrypt-bytes': Host.BytesPayload;
  'decrypt-bytes': Host.BytesPayload;
  'files-opened': Host.OpenedFiles;
  'encrypt-stage': Host.StagePayload;
  'decrypt-stage': Host.StagePayload;
  'file-conflict': Host.ConflictPayload;
}

type Handler = (payload: never) => void;

const listeners = new Map<number, { event: string; handler: Handler }>();
let nextId = 1;

function addListener(event: string, handler: Handler): number {
  const id = nextId++;
  listeners.set(id, { event, handler });
  return id;
}

export const host = {
  batchEncryptFiles: vi.fn<typeof Host.batchEncryptFiles>(() => new Promise(() => {})),
  batchDecryptFiles: vi.fn<typeof Host.batchDecryptFiles>(() => new Promise(() => {})),
  cancelBatches: vi.fn<typeof Host.cancelBatches>(async () => 0),
  resolveConflict: vi.fn<typeof Host.resolveConflict>(async () => {}),
  listenConflict: vi.fn<typeof Host.listenConflict>(async (handler) =>
    addListener('file-conflict', handler),
  ),
  listen: vi.fn<typeof Host.listen>(async (event, handler) => addListener(event, handler)),
  listenBytes: vi.fn<typeof Host.listenBytes>(async (event, handler) =>
    addListener(event, handler),
  ),
  listenStage: vi.fn<typeof Host.listenStage>(async (event, handler) =>
    addListener(event, handler),
  ),
  listenDrag: vi.fn<typeof Host.listenDrag>(async (event, handler) => addListener(event, handler)),
  listenOpened: vi.fn<typeof Host.listenOpened>(async (handler) =>
    addListener('files-opened', handler),
  ),
  takeOpenedFiles: vi.fn<typeof Host.takeOpenedFiles>(async () => []),
  unlisten: vi.fn<typeof Host.unlisten>(async (_event, id) => {
    listeners.delete(id);
  }),
  minimizeWindow: vi.fn<typeof Host.minimizeWindow>(async () => {}),
  isMaximized: vi.fn<typeof Host.isMaximized>(async () => false),
  maximizeWindow: vi.fn<typeof Host.maximizeWindow>(async () => {}),
  unmaximizeWindow: vi.fn<typeof Host.unmaximizeWindow>(async () => {}),
  closeWindow: vi.fn<typeof Host.closeWindow>(async () => {}),
  destroyWindow: vi.fn<typeof Host.destroyWindow>(async () => {}),
  listenWindow: vi.fn<typeof Host.listenWindow>(async (event, handler) =>
    addListener(event, handler),
  ),
  openFilesDialog: vi.fn<typeof Host.openFilesDialog>(async () => null),
  openFolderDialog: vi.fn<typeof Host.openFolderDialog>(async () => null),
  openFoldersDialog: vi.fn<typeof Host.openFoldersDialog>(async () => null),
  folderSummary: vi.fn<typeof Host.folderSummary>(() => new Promise(() => {})),
  openUrl: vi.fn<typeof Host.openUrl>(async () => {}),
  revealItemInDir: vi.fn<typeof Host.revealItemInDir>(async () => {}),
  userLocale: vi.fn<typeof Host.userLocale>(async () => ({ locale: '', language: 'zh' })),
  setWindowLanguage: vi.fn<typeof Host.setWindowLanguage>(async () => {}),
};

/** Delivers a payload to every listener of the event, as the host's emit does. */
export function emit<E extends keyof EventPayloads>(event: E, payload: EventPayloads[E]) {
  for (const listener of [...listeners.values()]) {
    if (listener.event === event) (listener.handler as (value: EventPayloads[E]) => void)(payload);
  }
}

const PROGRESS_EVENTS = ['encrypt-progress', 'decrypt-progress'];

/** How many listeners of the given events (the progress events unless told) are registered. */
export function listenerCount(events: readonly string[] = PROGRESS_EVENTS): number {
  return [...listeners.values()].filter(({ event }) => events.includes(event)).length;
}

export function resetHost() {
  listeners.clear();
  for (const fn of Object.values(host)) fn.mockReset();
}

/** A promise the test settles by hand, for a batch that is still running. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
