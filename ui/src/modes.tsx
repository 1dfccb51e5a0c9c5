import { LockOutlined, UnlockOutlined } from '@ant-design/icons';
import {
  batchDecryptFiles,
  batchEncryptFiles,
  type BatchArgs,
  type BatchResult,
  type ContainerFormat,
  type FileFilter,
} from './host';
import { fileNameOf } from './paths';

export type Mode = 'encrypt' | 'decrypt';

interface ModeSettings {
  tabLabel: string;
  title: string;
  dialogTitle: string;
  filters: FileFilter[];
  passwordPlaceholder: string;
  passwordError: string;
  /** The password is typed twice: a typo in a new one makes the files unrecoverable. */
  confirmsPassword: boolean;
  submitText: string;
  /** Whether a dropped file is taken into the selection. */
  takesDropped: (path: string) => boolean;
  /** Shown when a drop leaves nothing to take; null to let it pass silently. */
  emptyDropWarning: string | null;
  /** The format is the container new files are written in; decryption reads either. */
  runBatch: (args: BatchArgs, format: ContainerFormat) => Promise<BatchResult>;
}

export const MODES: Record<Mode, ModeSettings> = {
  encrypt: {
    tabLabel: ' 加密',
    title: '文件数据加密',
    dialogTitle: '选择要加密的文件',
    // Any file can be encrypted: the dialog shows them all unless a kind is picked.
    filters: [
      { name: '所有文件', extensions: ['*'] },
      { name: '图片', extensions: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'ico'] },
      { name: '视频', extensions: ['mp4', 'avi', 'mov', 'wmv', 'mkv', 'flv'] },
      { name: '音频', extensions: ['mp3', 'wav', 'flac', 'aac', 'ogg', 'wma'] },
    ],
    passwordPlaceholder: '请设置密码',
    passwordError: '请设置加密密码',
    confirmsPassword: true,
    submitText: '开始批量加密',
    takesDropped: () => true,
    emptyDropWarning: null,
    runBatch: (args, format) => batchEncryptFiles({ ...args, format }),
  },
  decrypt: {
    tabLabel: ' 解密',
    title: '文件数据解密',
    dialogTitle: '选择要解密的文件',
    filters: [{ name: '加密文件', extensions: ['enc'] }],
    passwordPlaceholder: '请输入解密密码',
    passwordError: '请输入解密密码',
    confirmsPassword: false,
    submitText: '开始批量解密',
    // Any letter case, as the file dialog's filter matches it.
    takesDropped: (path) => fileNameOf(path).toLowerCase().endsWith('.enc'),
    emptyDropWarning: '请拖入 .enc 文件',
    runBatch: (args) => batchDecryptFiles(args),
  },
};

// Beside its text everywhere: no name of its own, not even where the text is read
// through a reference (the tab panel is named by its tab).
export function ModeIcon({ mode }: { mode: Mode }) {
  return mode === 'encrypt' ? (
    <LockOutlined aria-hidden aria-label="" />
  ) : (
    <UnlockOutlined aria-hidden aria-label="" />
  );
}
