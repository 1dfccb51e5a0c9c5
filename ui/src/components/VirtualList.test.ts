import { describe, expect, it } from 'vitest';
import { rowWindow, WHOLE_UP_TO } from './VirtualList';

// Rows of 40 px in a view of 120 px: 3 rows in view, 4 when cut at both edges.
describe('rowWindow', () => {
  it.each<[string, number, number, { start: number; end: number }]>([
    ['a short list is put in whole, wherever it rests', WHOLE_UP_TO, 4000, { start: 0, end: WHOLE_UP_TO }],
    ['the top of a long list', 100_000, 0, { start: 0, end: 10 }],
    ['a view partway into a row', 100_000, 40 * 500 + 20, { start: 494, end: 510 }],
    ['the end of the list', 100_000, 40 * (100_000 - 3), { start: 99_991, end: 100_000 }],
    ['a scroll left from a longer list', 1_000, 40 * 5_000, { start: 994, end: 1_000 }],
  ])('%s', (_case, count, scrollTop, expected) => {
    expect(rowWindow(count, 40, 120, scrollTop)).toEqual(expected);
  });
});
