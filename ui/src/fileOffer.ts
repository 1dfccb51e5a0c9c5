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
  if (busy) return { warnings: offer.source === 'launch' ? [t('offer.busy')] : [], take: null };
  const warnings = offer.missing ? [t('offer.missing', { count: offer.missing })] : [];
  if (offer.folders && offer.folders.length > 0) {
    return { warnings: [...warnings, t('offer.folders')], take: null };
  }
  const takenMode = offer.source === 'launch' ? launchMode(offer.paths) : mode;
  const { takesDropped, emptyDropWarning } = MODES[takenMode];
  const files = offer.source === 'drop' ? offer.paths.filter(takesDropped) : offer.paths;
  if (files.length > 0) return { warnings, take: { mode: takenMode, files } };
  if (offer.source === 'drop' && emptyDropWarning !== null) warnings.push(t(emptyDropWarning));
  return { warnings, take: null };
}
