import type { DropPayload } from './host';
import { MODES, type Mode } from './modes';

const FOLDERS_REFUSED = '暂不支持文件夹';

/** What a drop does: replace the selection, refuse with a warning, or nothing. */
export type DropOutcome = { files: string[] } | { warning: string } | null;

export function sortDrop({ paths, folders }: DropPayload, mode: Mode): DropOutcome {
  if (folders.length > 0) return { warning: FOLDERS_REFUSED };
  const { takesDropped, emptyDropWarning } = MODES[mode];
  const files = paths.filter(takesDropped);
  if (files.length > 0) return { files };
  return emptyDropWarning === null ? null : { warning: emptyDropWarning };
}
