import { describe, expect, it } from 'vitest';
import { fileNameOf, renamedOutput } from './paths';
import { keyCharacters, limitPassword } from './password';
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

describe('keyCharacters', () => {
  it.each([
    ['', ''],
    ['short', 'short'],
    ['a'.repeat(32), 'a'.repeat(32)],
    ['a'.repeat(33), 'a'.repeat(32)],
    // 10 × 3 bytes + 2 = 32: all of it.
    ['密'.repeat(10) + 'ab', '密'.repeat(10) + 'ab'],
    // The 11th 密 takes bytes 31 to 33: the key gets two of its bytes, no character.
    ['密'.repeat(11), '密'.repeat(10)],
    ['a'.repeat(30) + 'é!', 'a'.repeat(30) + 'é'],
    // A four-byte character (two UTF-16 units) straddling the limit goes whole.
    ['a'.repeat(30) + '😀', 'a'.repeat(30)],
    ['a'.repeat(28) + '😀x', 'a'.repeat(28) + '😀'],
    // A lone surrogate is encoded as U+FFFD, three bytes.
    ['a'.repeat(29) + '\ud800b', 'a'.repeat(29) + '\ud800'],
    ['a'.repeat(30) + '\ud800', 'a'.repeat(30)],
  ])('of %j is %j', (password, key) => {
    expect(keyCharacters(password)).toBe(key);
  });
});

describe('renamedOutput', () => {
  it.each<[string, string, string | null]>([
    ['/p/cat.jpg', '/out/cat.enc', null],
    ['/p/cat.jpg', '/out/cat (1).enc', 'cat (1).enc'],
    ['C:\\p\\archive.tar.gz', 'D:\\out\\archive.tar.enc', null],
    ['/p/notes', '/out/notes.enc', null],
    ['/p/.profile', '/out/.profile.enc', null],
    ['/p/report.', '/out/report.enc', null],
    // Decryption: the extension comes from the content, the stem from the container.
    ['/s/cat.enc', '/out/cat.png', null],
    ['/s/cat.jpg.enc', '/out/cat.jpg.png', null],
    ['/s/cat.enc', '/out/cat (2).jpg', 'cat (2).jpg'],
    ['/p/cat.jpg', '', null],
  ])('%j written as %j shows %j', (input, output, shown) => {
    expect(renamedOutput(input, output)).toBe(shown);
  });
});
