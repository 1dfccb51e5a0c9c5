import { LockOutlined, UnlockOutlined } from '@ant-design/icons';
import {
  batchDecryptFiles,
  batchEncryptFiles,
  type BatchArgs,
  type BatchResult,
  type ContainerFormat,
  type FileFilter,
} from './host';
import { t, type TextKey } from './i18n';
import { fileNameOf } from './paths';

export type Mode = 'encrypt' | 'decrypt';

/** A file dialog's filter, named by the key of its text. */
interface FilterSpec {
  name: TextKey;
  extensions: string[];
}

/** The mode's texts are keys into the page's string table. */
interface ModeSettings {
  tabLabel: TextKey;
  title: TextKey;
  dialogTitle: TextKey;
  filters: FilterSpec[];
  passwordPlaceholder: TextKey;
  passwordError: TextKey;
  /** The password is typed twice: a typo in a new one makes the files unrecoverable. */
  confirmsPassword: boolean;
  submitText: TextKey;
  /** Whether a dropped file is taken into the selection. */
  takesDropped: (path: string) => boolean;
  /** Shown when a drop leaves nothing to take; null to let it pass silently. */
  emptyDropWarning: TextKey | null;
  /** The format is the container new files are written in; decryption reads either. */
  runBatch: (args: BatchArgs, format: ContainerFormat) => Promise<BatchResult>;
}

export const MODES: Record<Mode, ModeSettings> = {
  encrypt: {
    tabLabel: 'mode.encrypt.tab',
    title: 'mode.encrypt.title',
    dialogTitle: 'mode.encrypt.dialogTitle',
    // Any file can be encrypted: the dialog shows them all unless a kind is picked.
    filters: [
      { name: 'filter.all', extensions: ['*'] },
      { name: 'filter.images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'ico'] },
      { name: 'filter.videos', extensions: ['mp4', 'avi', 'mov', 'wmv', 'mkv', 'flv'] },
      { name: 'filter.audio', extensions: ['mp3', 'wav', 'flac', 'aac', 'ogg', 'wma'] },
    ],
    passwordPlaceholder: 'mode.encrypt.passwordPlaceholder',
    passwordError: 'mode.encrypt.passwordMissing',
    confirmsPassword: true,
    submitText: 'mode.encrypt.submit',
    takesDropped: () => true,
    emptyDropWarning: null,
    runBatch: (args, format) => batchEncryptFiles({ ...args, format }),
  },
  decrypt: {
    tabLabel: 'mode.decrypt.tab',
    title: 'mode.decrypt.title',
    dialogTitle: 'mode.decrypt.dialogTitle',
    filters: [{ name: 'filter.containers', extensions: ['enc'] }],
    passwordPlaceholder: 'mode.decrypt.passwordPlaceholder',
    passwordError: 'mode.decrypt.passwordMissing',
    confirmsPassword: false,
    submitText: 'mode.decrypt.submit',
    // Any letter case, as the file dialog's filter matches it.
    takesDropped: (path) => fileNameOf(path).toLowerCase().endsWith('.enc'),
    emptyDropWarning: 'mode.decrypt.emptyDrop',
    runBatch: (args) => batchDecryptFiles(args),
  },
};

/** The mode's file dialog, in the page's words. */
export function filesDialog(mode: Mode): { title: string; filters: FileFilter[] } {
  const { dialogTitle, filters } = MODES[mode];
  return {
    title: t(dialogTitle),
    filters: filters.map(({ name, extensions }) => ({ name: t(name), extensions })),
  };
}

// Beside its text everywhere: no name of its own, not even where the text is read
// through a reference (the tab panel is named by its tab).
export function ModeIcon({ mode }: { mode: Mode }) {
  return mode === 'encrypt' ? (
    <LockOutlined aria-hidden aria-label="" />
  ) : (
    <UnlockOutlined aria-hidden aria-label="" />
  );
}
