import type { BatchResult } from './host';

/** The message of a file that a cancel stopped before it was written. */
export const CANCELLED_MESSAGE = '已取消';

export interface Outcome {
  kind: 'success' | 'info' | 'warning';
  text: string;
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
  const stopped = results.filter(
    (row) => !row.success && !row.skipped && row.message === CANCELLED_MESSAGE,
  ).length;
  const failed = fail_count - stopped;
  if (stopped === 0 && failed === 0 && skip_count === 0) {
    return { kind: 'success', text: `全部成功: ${success_count} 个文件` };
  }
  const counts = [`成功 ${success_count} 个`];
  if (failed > 0) counts.push(`失败 ${failed} 个`);
  if (skip_count > 0) counts.push(`跳过 ${skip_count} 个`);
  return {
    kind: failed > 0 ? 'warning' : 'info',
    text: `${stopped > 0 ? '已取消' : '完成'}: ${counts.join(', ')}`,
  };
}
