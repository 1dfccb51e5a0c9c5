import { describe, expect, it } from 'vitest';
import { fileNameOf } from './paths';
import { limitPassword } from './password';
import { percentOf } from './progress';

describe('fileNameOf', () => {
  it.each([
    ['C:\\photos\\cat.jpg', 'cat.jpg'],
    ['/home/u/photos/cat.jpg', 'cat.jpg'],
    ['D:/a\\b/c.tar.gz', 'c.tar.gz'],
    ['cat.jpg', 'cat.jpg'],
    ['/home/u/dir/', ''],
    ['C:\\dir\\', ''],
    ['', ''],
  ])('%j gives %j', (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });
});

describe('percentOf', () => {
  it.each([
    [0, 3, 0],
    [1, 3, 33],
    [2, 3, 67],
    [3, 3, 100],
    [1, 8, 13], // 12.5: halves go up
    [1, 200, 1], // 0.5
    [5, 8, 63], // 62.5
    [23, 40, 58], // 57.5, which floating point computes as 57.49999…
    [0, 0, 0], // an empty batch has nothing to divide
  ])('%i of %i is %i per cent', (current, total, percent) => {
    expect(percentOf({ current, total, file_name: '', status: 'processing' })).toBe(percent);
  });
});

describe('limitPassword', () => {
  const thirtyOne = 'a'.repeat(31);
  it.each([
    ['short', 'short'],
    ['b'.repeat(32), 'b'.repeat(32)],
    ['c'.repeat(40), 'c'.repeat(32)],
    ['密'.repeat(33), '密'.repeat(32)],
    // An emoji is two code units; one that would be split at the limit is dropped whole.
    [thirtyOne + '😀', thirtyOne],
    ['😀'.repeat(16) + 'x', '😀'.repeat(16)],
  ])('%j becomes %j', (typed, kept) => {
    const result = limitPassword(typed);
    expect(result).toBe(kept);
    expect(result.length).toBeLessThanOrEqual(32);
  });
});
