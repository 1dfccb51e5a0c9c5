import { t } from './i18n';
import { MODES, type Mode } from './modes';
import { fileNameOf } from './paths';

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
  /** `folders` is absent for an offer that brings none by its kind (the file dialog). */
  take: { mode: Mode; files: string[]; folders?: string[] } | null;
}

/**
 * A launch picks the mode by its files' names: decryption when every one is a
 * container. Folders count for neither side, so a launch of folders and
 * containers, or of folders only, decrypts.
 */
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
  if (busy) return { warnings: offer.source === 'launch' ? [t('offer.busy')] : [], take: null };
  const warnings = offer.missing ? [t('offer.missing', { count: offer.missing })] : [];
  const folders = offer.folders;
  const takenMode = offer.source === 'launch' ? launchMode(offer.paths) : mode;
  const { takesDropped, emptyDropWarning } = MODES[takenMode];
  // A folder is taken in either mode: decryption restores the containers in it.
  const files = offer.source === 'drop' ? offer.paths.filter(takesDropped) : offer.paths;
  if (files.length > 0 || (folders?.length ?? 0) > 0) {
    return { warnings, take: { mode: takenMode, files, ...(folders && { folders }) } };
  }
  if (offer.source === 'drop' && emptyDropWarning !== null) warnings.push(t(emptyDropWarning));
  return { warnings, take: null };
}
