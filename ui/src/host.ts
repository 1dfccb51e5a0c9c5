// The page's only door to the native host. Everything below goes through the
// bridge object that the host injects into pages served from its embedded
// assets; no other module touches it.

/** One progress event of a running batch. */
export interface ProgressPayload {
  current: number;
  total: number;
  /** The file being handled; the host's own word before the first and after the last. */
  file_name: string;
  /** "starting" before the first file, "processing" per file, "complete" after the last. */
  status: string;
}

/** The outcome of one input file of a batch. */
export interface FileResult {
  input_path: string;
  output_path: string;
  success: boolean;
  message: string;
  /** Not written because a file of its name existed and the conflict was settled by skipping. */
  skipped: boolean;
  /** The step a failed row failed in; null for the other rows. */
  step?: FileStep | null;
  /** What `message` says, as a stable code (hosts before the codes send none). */
  code?: string;
  /** The code's parameters, such as the OS's error number and its own words. */
  params?: Record<string, unknown>;
  /**
   * The input as the user knows it: relative to a selected folder's parent
   * ("照片/a/b.jpg"), or the file's name for a file selected by itself. Hosts
   * without folders send none.
   */
  relative_path?: string;
}

/** The steps of one file's handling, as a failed row names them. */
export type FileStep = 'open' | 'read' | 'encrypt' | 'decrypt' | 'write';

/** The answer of a batch command. */
export interface BatchResult {
  success_count: number;
  /** Failed rows; skipped ones are not among them. */
  fail_count: number;
  skip_count: number;
  /** Files other than containers that a decryption of folders left alone (0 without folders). */
  left_alone_count?: number;
  results: FileResult[];
}

/**
 * What a batch does with an output whose name a file held before the batch:
 * replace it, write beside it as "name (n).ext", skip the input, or ask the
 * page through `file-conflict` events.
 */
export type ConflictPolicy = 'replace' | 'keepBoth' | 'skip' | 'ask';
/** An answer to one `file-conflict` question. */
export type ConflictChoice = Exclude<ConflictPolicy, 'ask'>;

export interface BatchArgs {
  inputPaths: string[];
  outputDir: string;
  key: string;
  conflicts: ConflictPolicy;
  /** Folders among the inputs are walked, their files handled in a mirrored tree. */
  recursive?: boolean;
}

/**
 * The container new files are written in: "compatible" opens with every
 * earlier version; "strong" stretches the password, authenticates the data and
 * keeps the file's name. Decryption tells them apart by itself.
 */
export type ContainerFormat = 'compatible' | 'strong';

export interface EncryptBatchArgs extends BatchArgs {
  format: ContainerFormat;
}

/** Bytes handled so far in a running batch, across all of its files. */
export interface BytesPayload {
  done_bytes: number;
  total_bytes: number;
}

/** Around the key derivation of one strong-container file of a running batch. */
export interface KeyStagePayload {
  current: number;
  total: number;
  /** "key" while the file's key is derived (about a second), "data" once its bytes follow. */
  stage: 'key' | 'data';
}

/** The selected folders being walked before a batch's work starts: the files found so far. */
export interface ScanStagePayload {
  stage: 'scan';
  files: number;
}

export type StagePayload = KeyStagePayload | ScanStagePayload;

/** What a folder holds, as a batch would walk it. */
export interface FolderSummary {
  files: number;
  bytes: number;
  folders: number;
}

/**
 * A batch under the "ask" policy met an existing file at an output's name; the
 * file waits until `resolveConflict` answers this id.
 */
export interface ConflictPayload {
  id: number;
  /** The existing file's full path. */
  path: string;
  name: string;
}

/** Local paths dropped on the window, split by kind. */
export interface DropPayload {
  paths: string[];
  folders: string[];
}

/**
 * Files a launch of the program handed to the window: its own command line, or a
 * later launch that passed them on. Absolute paths; `missing` counts the names
 * that named nothing.
 */
export interface OpenedFiles {
  paths: string[];
  folders: string[];
  missing: number;
}

export type ProgressEventName = 'encrypt-progress' | 'decrypt-progress';
export type BytesEventName = 'encrypt-bytes' | 'decrypt-bytes';
export type StageEventName = 'encrypt-stage' | 'decrypt-stage';

/** The window's drag-and-drop events and their payloads. */
export interface DragEvents {
  'drag-enter': null;
  'drag-leave': null;
  'drag-drop': DropPayload;
}
export type DragEventName = keyof DragEvents;

/** The window's own state, told to its page. */
export interface WindowEvents {
  /** The window was maximised or restored, by the page or by the window manager. */
  'maximized-changed': { maximized: boolean };
  /**
   * Something asked the window to close. While the page listens, the window stays
   * open until the page calls `destroyWindow`.
   */
  'close-requested': null;
}
export type WindowEventName = keyof WindowEvents;

export type HostEventName =
  | ProgressEventName
  | BytesEventName
  | StageEventName
  | DragEventName
  | WindowEventName
  | 'files-opened'
  | 'file-conflict';

export interface FileFilter {
  name: string;
  extensions: string[];
}

interface Bridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  /**
   * Present where the host has a route of its own for the calls that carry a
   * password, one that keeps them out of the web engine's messages.
   */
  invokeSealed?(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __SEALDROP__?: Bridge;
  }
}

function bridge(): Bridge {
  const found = window.__SEALDROP__;
  if (!found) throw new Error('host bridge unavailable');
  return found;
}

/** The host rejects with a text; anything else is turned into one. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

async function invoke<T>(cmd: string, args?: object): Promise<T> {
  try {
    return (await bridge().invoke(cmd, args)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

/** A call that carries the password: by the sealed route when the host has one. */
async function invokeWithPassword<T>(cmd: string, args: { key: string }): Promise<T> {
  try {
    const found = bridge();
    if (found.invokeSealed) return (await found.invokeSealed(cmd, args)) as T;
    return (await found.invoke(cmd, args)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

export function batchEncryptFiles(args: EncryptBatchArgs): Promise<BatchResult> {
  return invokeWithPassword<BatchResult>('batch_encrypt_files', args);
}

export function batchDecryptFiles(args: BatchArgs): Promise<BatchResult> {
  return invokeWithPassword<BatchResult>('batch_decrypt_files', args);
}

/** Counts a folder's files and their bytes; rejects for a missing path or a non-folder. */
export function folderSummary(path: string): Promise<FolderSummary> {
  return invoke<FolderSummary>('folder_summary', { path });
}

/** Stops every batch this window runs; resolves with how many were stopped. */
export function cancelBatches(): Promise<number> {
  return invoke<number>('cancel_batches');
}

/**
 * Settles the conflict a `file-conflict` event asked about. With `applyToRest`
 * the batch settles its later conflicts the same way without asking.
 */
export function resolveConflict(
  id: number,
  choice: ConflictChoice,
  applyToRest: boolean,
): Promise<void> {
  return invoke<void>('resolve_conflict', { id, choice, applyToRest });
}

/** Subscribes to a progress event; resolves with the id that `unlisten` takes. */
export async function listen(
  event: ProgressEventName,
  handler: (payload: ProgressPayload) => void,
): Promise<number> {
  return bridge().listen(event, (payload) => handler(payload as ProgressPayload));
}

/** Subscribes to a byte count event of a running batch. */
export async function listenBytes(
  event: BytesEventName,
  handler: (payload: BytesPayload) => void,
): Promise<number> {
  return bridge().listen(event, (payload) => handler(payload as BytesPayload));
}

/** Subscribes to a key-derivation stage event of a running batch. */
export async function listenStage(
  event: StageEventName,
  handler: (payload: StagePayload) => void,
): Promise<number> {
  return bridge().listen(event, (payload) => handler(payload as StagePayload));
}

/** Subscribes to one of the window's drag-and-drop events. */
export async function listenDrag<E extends DragEventName>(
  event: E,
  handler: (payload: DragEvents[E]) => void,
): Promise<number> {
  return bridge().listen(event, (payload) => handler(payload as DragEvents[E]));
}

/** Subscribes to the questions of batches run under the "ask" policy. */
export async function listenConflict(handler: (payload: ConflictPayload) => void): Promise<number> {
  return bridge().listen('file-conflict', (payload) => handler(payload as ConflictPayload));
}

/** Subscribes to the files later launches hand to the window. */
export async function listenOpened(handler: (payload: OpenedFiles) => void): Promise<number> {
  return bridge().listen('files-opened', (payload) => handler(payload as OpenedFiles));
}

/**
 * The files launches handed over before the page was listening, oldest first.
 * From this call on the host sends new ones as events instead, so subscribe first.
 */
export function takeOpenedFiles(): Promise<OpenedFiles[]> {
  return invoke<OpenedFiles[]>('plugin:app|take_opened_files');
}

export async function unlisten(event: HostEventName, id: number): Promise<void> {
  return bridge().unlisten(event, id);
}

export function minimizeWindow(): Promise<void> {
  return invoke<void>('plugin:window|minimize');
}

export function isMaximized(): Promise<boolean> {
  return invoke<boolean>('plugin:window|is_maximized');
}

export function maximizeWindow(): Promise<void> {
  return invoke<void>('plugin:window|maximize');
}

export function unmaximizeWindow(): Promise<void> {
  return invoke<void>('plugin:window|unmaximize');
}

/** Asks the window to close, as the window manager's close does: the page is asked first. */
export function closeWindow(): Promise<void> {
  return invoke<void>('plugin:window|close');
}

/** Closes the window for good, without asking the page again. */
export function destroyWindow(): Promise<void> {
  return invoke<void>('plugin:window|destroy');
}

/** Subscribes to one of the window's own events. */
export async function listenWindow<E extends WindowEventName>(
  event: E,
  handler: (payload: WindowEvents[E]) => void,
): Promise<number> {
  return bridge().listen(event, (payload) => handler(payload as WindowEvents[E]));
}

/** Multiple-file dialog; resolves with the picked paths, or null when cancelled. */
export async function openFilesDialog(options: {
  title: string;
  filters: FileFilter[];
}): Promise<string[] | null> {
  const picked = await invoke<string | string[] | null>('plugin:dialog|open', {
    options: { ...options, multiple: true },
  });
  if (picked === null || picked === undefined) return null;
  return Array.isArray(picked) ? picked : [picked];
}

/** Folder dialog that picks one or more folders; resolves with them, or null when cancelled. */
export async function openFoldersDialog(options: { title: string }): Promise<string[] | null> {
  const picked = await invoke<string | string[] | null>('plugin:dialog|open', {
    options: { ...options, directory: true, multiple: true },
  });
  if (picked === null || picked === undefined) return null;
  return Array.isArray(picked) ? picked : [picked];
}

/**
 * Folder dialog, opening in `defaultPath` when given; resolves with the picked
 * folder, or null when cancelled.
 */
export async function openFolderDialog(options: {
  title: string;
  defaultPath?: string;
}): Promise<string | null> {
  const picked = await invoke<string | null>('plugin:dialog|open', {
    options: { ...options, directory: true },
  });
  return picked ?? null;
}

export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>('plugin:opener|reveal_item_in_dir', { paths: [path] });
}

/** The user's locale as the host read it, and the page language it names. */
export interface UserLocale {
  locale: string;
  language: string;
}

export function userLocale(): Promise<UserLocale> {
  return invoke<UserLocale>('plugin:app|locale');
}

/** Tells the host the page's language: the window's own title follows it. */
export function setWindowLanguage(language: string): Promise<void> {
  return invoke<void>('plugin:app|set_language', { language });
}
