import { describe, expect, it } from 'vitest';
import type { BatchResult, FileResult } from './host';
import { batchOutcome, rowsInView } from './outcome';

type Row = 'ok' | 'failed' | 'skipped' | 'stopped';

const ROWS: Record<Row, Omit<FileResult, 'input_path'>> = {
  ok: { output_path: '/out/a.enc', success: true, message: '加密成功', skipped: false },
  failed: { output_path: '', success: false, message: '读取文件失败', skipped: false },
  skipped: { output_path: '', success: false, message: '已跳过: 文件已存在', skipped: true },
  stopped: { output_path: '', success: false, message: '已取消', skipped: false },
};

/** The host's answer for rows of the given kinds: skipped rows are not failures. */
function answer(rows: Row[]) {
  const results = rows.map((row, i) => ({ input_path: `/in/${i}`, ...ROWS[row] }));
  return {
    success_count: rows.filter((row) => row === 'ok').length,
    fail_count: rows.filter((row) => row === 'failed' || row === 'stopped').length,
    skip_count: rows.filter((row) => row === 'skipped').length,
    results,
  };
}

describe('the toast of a finished batch', () => {
  it.each<[Row[], string, string]>([
    [['ok', 'ok'], 'success', '全部成功: 2 个文件'],
    [['ok', 'failed', 'ok'], 'warning', '完成: 成功 2 个, 失败 1 个'],
    [['failed'], 'warning', '完成: 成功 0 个, 失败 1 个'],
    [['ok', 'skipped'], 'info', '完成: 成功 1 个, 跳过 1 个'],
    [['skipped', 'skipped'], 'info', '完成: 成功 0 个, 跳过 2 个'],
    [['ok', 'failed', 'skipped'], 'warning', '完成: 成功 1 个, 失败 1 个, 跳过 1 个'],
    // Cancelled: what was finished, the stopped files not counted as failures.
    [['stopped'], 'info', '已取消: 成功 0 个'],
    [['ok', 'stopped', 'stopped'], 'info', '已取消: 成功 1 个'],
    [['ok', 'skipped', 'stopped'], 'info', '已取消: 成功 1 个, 跳过 1 个'],
    [['failed', 'ok', 'stopped'], 'warning', '已取消: 成功 1 个, 失败 1 个'],
  ])('%j: %s "%s"', (rows, kind, text) => {
    expect(batchOutcome(answer(rows))).toEqual({ kind, text });
  });

  it('counts no skipped file when the answer has no count of them', () => {
    const { skip_count: _, ...withoutSkips } = answer(['ok', 'failed']);
    expect(batchOutcome(withoutSkips as BatchResult).text).toBe('完成: 成功 1 个, 失败 1 个');
    const { skip_count: __, ...allDone } = answer(['ok']);
    expect(batchOutcome(allDone as BatchResult)).toEqual({ kind: 'success', text: '全部成功: 1 个文件' });
  });

  it('takes a failure whose message merely contains the cancel text for a failure', () => {
    const result = answer(['failed']);
    result.results[0].message = '读取文件失败: 已取消的挂载';
    expect(batchOutcome(result).text).toBe('完成: 成功 0 个, 失败 1 个');
  });

  it.each<[string, Partial<FileResult>, string]>([
    ['stopped by its code, whatever its words', { code: 'cancelled', message: 'cancelled' }, '已取消: 成功 0 个'],
    ['failed by its code, even in the cancel\'s words', { code: 'internal', message: '已取消' }, '完成: 成功 0 个, 失败 1 个'],
  ])('takes a row with a code as %s', (_, coded, text) => {
    const result = answer(['failed']);
    Object.assign(result.results[0], coded);
    expect(batchOutcome(result).text).toBe(text);
  });
});

describe('files a decryption of folders left alone', () => {
  it.each<[Row[], number, string, string]>([
    [['ok'], 3, 'info', '完成: 成功 1 个, 跳过 3 个非 .enc 文件'],
    [['ok', 'skipped'], 1, 'info', '完成: 成功 1 个, 跳过 1 个, 跳过 1 个非 .enc 文件'],
    [['ok', 'failed'], 2, 'warning', '完成: 成功 1 个, 失败 1 个, 跳过 2 个非 .enc 文件'],
    [['ok'], 0, 'success', '全部成功: 1 个文件'],
  ])('%j with %i left alone: %s "%s"', (rows, left_alone_count, kind, text) => {
    expect(batchOutcome({ ...answer(rows), left_alone_count })).toEqual({ kind, text });
  });
});

describe('the order of the result list', () => {
  it('puts failures and skips first, each part in the batch order; a stopped file is no failure', () => {
    const rows: Row[] = ['ok', 'failed', 'stopped', 'skipped', 'ok', 'failed'];
    const shown = rowsInView(answer(rows).results).map((row) => row.input_path);
    expect(shown).toEqual(['/in/1', '/in/3', '/in/5', '/in/0', '/in/2', '/in/4']);
  });
});
