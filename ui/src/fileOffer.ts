import { MODES, type Mode } from './modes';
import { fileNameOf } from './paths';

const FOLDERS_REFUSED = '暂不支持文件夹';
const BUSY_REFUSED = '正在处理，请稍后再试';
const missingWarning = (count: number) => `${count} 个文件不存在，已忽略`;

/**
 * Where files come from: the file dialog, a drop on the window, or a launch of
 * the program (its command line, or a later launch that handed them over).
 */
export type FileSource = 'dialog' | 'drop' | 'launch';

export interface FileOffer {
  source: FileSource;
  paths: string[];
  folders?: string[];
  /** Names the launch gave that named nothing. */
  missing?: number;
}

/** The warnings to show, and the selection to take (in which mode), if any. */
export interface OfferOutcome {
  warnings: string[];
  take: { mode: Mode; files: string[] } | null;
}

/** A launch picks the mode by its names: decryption when every one is a container. */
export function launchMode(paths: string[]): Mode {
  return paths.every((path) => fileNameOf(path).toLowerCase().endsWith('.enc'))
    ? 'decrypt'
    : 'encrypt';
}

/**
 * What offered files do to the page in `mode`. While a batch runs nothing is
 * taken; only a launch says so, as its user gets no other answer.
 */
export function sortOffer(offer: FileOffer, mode: Mode, busy: boolean): OfferOutcome {
  if (busy) return { warnings: offer.source === 'launch' ? [BUSY_REFUSED] : [], take: null };
  const warnings = offer.missing ? [missingWarning(offer.missing)] : [];
  if (offer.folders && offer.folders.length > 0) {
    return { warnings: [...warnings, FOLDERS_REFUSED], take: null };
  }
  const takenMode = offer.source === 'launch' ? launchMode(offer.paths) : mode;
  const { takesDropped, emptyDropWarning } = MODES[takenMode];
  const files = offer.source === 'drop' ? offer.paths.filter(takesDropped) : offer.paths;
  if (files.length > 0) return { warnings, take: { mode: takenMode, files } };
  if (offer.source === 'drop' && emptyDropWarning !== null) warnings.push(emptyDropWarning);
  return { warnings, take: null };
}
