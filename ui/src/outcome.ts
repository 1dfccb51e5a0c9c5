import type { BatchResult, FileResult } from './host';
import { t } from './i18n';
import { zh } from './i18n/zh';

/**
 * The message of a file that a cancel stopped before it was written, from hosts
 * that send no code: the host's own words, which are Chinese whatever the page shows.
 */
const CANCELLED_MESSAGE = zh['core.cancelled'];

/** Whether a cancel stopped the row's file before it was written. */
export function wasCancelled({ success, skipped, code, message }: FileResult): boolean {
  if (success || skipped) return false;
  return code !== undefined ? code === 'cancelled' : message === CANCELLED_MESSAGE;
}

export interface Outcome {
  kind: 'success' | 'info' | 'warning';
  text: string;
}

/** Whether the row is one the user must look at: a failure (a cancelled file is none) or a skip. */
function needsLook(row: FileResult): boolean {
  return !row.success && !wasCancelled(row);
}

/**
 * The rows as the result list shows them: failures and skips first, then the
 * rest, each part in the batch's own order.
 */
export function rowsInView(results: readonly FileResult[]): FileResult[] {
  const first: FileResult[] = [];
  const rest: FileResult[] = [];
  for (const row of results) (needsLook(row) ? first : rest).push(row);
  return first.length === 0 ? [...results] : first.concat(rest);
}

/**
 * The toast that sums up a finished batch: what succeeded, what failed and
 * what was skipped, each counted apart. A cancelled batch says so; the files
 * it stopped are not counted as failures.
 */
export function batchOutcome(result: BatchResult): Outcome {
  const { success_count, fail_count, results } = result;
  // An answer without the field counts no skipped file.
  const skip_count = result.skip_count ?? 0;
  const stopped = results.filter(wasCancelled).length;
  const failed = fail_count - stopped;
  const leftAlone = result.left_alone_count ?? 0;
  if (stopped === 0 && failed === 0 && skip_count === 0 && leftAlone === 0) {
    return { kind: 'success', text: t('outcome.allSucceeded', { count: success_count }) };
  }
  const counts = [t('results.succeeded', { count: success_count })];
  if (failed > 0) counts.push(t('results.failed', { count: failed }));
  if (skip_count > 0) counts.push(t('results.skipped', { count: skip_count }));
  if (leftAlone > 0) counts.push(t('results.leftAlone', { count: leftAlone }));
  return {
    kind: failed > 0 ? 'warning' : 'info',
    text: t(stopped > 0 ? 'outcome.cancelled' : 'outcome.done', { counts: counts.join(', ') }),
  };
}
