import { describe, expect, it } from 'vitest';
import {
  addSample,
  byteLine,
  bytePercent,
  formatBytes,
  formatSpeed,
  formatTimeLeft,
  speedOf,
  type ByteTrack,
} from './byteProgress';

const KB = 1024;
const MB = 1024 * KB;
const GB = 1024 * MB;
const TB = 1024 * GB;

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1023.6, '1.0 KB'], // a fractional rate that rounds to 1024 B
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [MB - 1, '1.0 MB'], // 1023.999 KB must not print as "1024.0 KB"
    [1.2 * GB, '1.2 GB'],
    [4 * GB, '4.0 GB'],
    [350 * MB, '350.0 MB'],
    [2 * TB, '2.0 TB'],
    [5000 * TB, '5000.0 TB'], // no unit above TB
    [-5, '0 B'],
    [Number.NaN, '0 B'],
  ])('%d bytes is %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it('adds the rate suffix for speeds', () => {
    expect(formatSpeed(350 * MB)).toBe('350.0 MB/s');
    expect(formatSpeed(0)).toBe('0 B/s');
  });
});

describe('formatTimeLeft', () => {
  it.each([
    [0, '剩余 0 秒'],
    [0.2, '剩余 1 秒'], // rounded up: never promise less than is left
    [8, '剩余 8 秒'],
    [59.5, '剩余 1 分'],
    [60, '剩余 1 分'],
    [200, '剩余 3 分 20 秒'],
    [3599, '剩余 59 分 59 秒'],
    [3600, '剩余 1 小时'],
    [3900, '剩余 1 小时 5 分'],
    [3959, '剩余 1 小时 5 分'], // seconds are dropped once hours show
    [90000, '剩余 25 小时'],
  ])('%d s is %s', (seconds, text) => {
    expect(formatTimeLeft(seconds)).toBe(text);
  });
});

/** A track of a batch started at 0 ms, fed with [at ms, done bytes] samples in order. */
function trackOf(totalBytes: number, samples: Array<[number, number]>): ByteTrack {
  return samples.reduce(
    (track, [at, doneBytes]) => addSample(track, totalBytes, { at, doneBytes }),
    { startedAt: 0, totalBytes, samples: [] } as ByteTrack,
  );
}

describe('speed over the sliding window', () => {
  it('is unknown from a single sample or samples at the same time', () => {
    expect(speedOf(trackOf(GB, [[100, 0]]))).toBeNull();
    expect(speedOf(trackOf(GB, [[100, 0], [100, MB]]))).toBeNull();
  });

  it('counts only the last three seconds once the batch runs longer', () => {
    // 1 MB/s for 5 s, then 10 MB/s for 3 s: the window sees only the fast part.
    const slow: Array<[number, number]> = [0, 1, 2, 3, 4, 5].map((s) => [s * 1000, s * MB]);
    const fast: Array<[number, number]> = [1, 2, 3].map((s) => [5000 + s * 1000, 5 * MB + s * 10 * MB]);
    const track = trackOf(GB, [...slow, ...fast]);
    expect(speedOf(track)).toBeCloseTo(10 * MB);
    expect(track.samples[0].at).toBe(5000);
  });

  it('keeps the newest sample before the window, so sparse events still give a speed', () => {
    const track = trackOf(GB, [
      [0, 0],
      [5000, 50 * MB],
    ]);
    expect(speedOf(track)).toBeCloseTo(10 * MB);
  });

  it('never goes negative', () => {
    expect(speedOf(trackOf(GB, [[0, MB], [1000, 0]]))).toBe(0);
  });
});

describe('byteLine', () => {
  it.each<[string, number, Array<[number, number]>, string | null]>([
    ['nothing before the first sample', 4 * GB, [], null],
    ['only the amount from one sample', 4 * GB, [[50, 0]], '0 B / 4.0 GB'],
    [
      'speed but no time left in the first second',
      4 * GB,
      [[50, 0], [900, 100 * MB]],
      '100.0 MB / 4.0 GB · 117.6 MB/s',
    ],
    [
      'amount, speed and time left after it',
      4 * GB,
      [[1000, 1.2 * GB - 700 * MB], [3000, 1.2 * GB]],
      '1.2 GB / 4.0 GB · 350.0 MB/s · 剩余 9 秒',
    ],
    [
      'minutes and seconds',
      1 * GB,
      [[1000, 0], [2000, MB]],
      '1.0 MB / 1.0 GB · 1.0 MB/s · 剩余 17 分 3 秒',
    ],
    ['no time left once all bytes are done', MB, [[0, 0], [1500, MB]], '1.0 MB / 1.0 MB · 682.7 KB/s'],
    ['no time left while stalled', MB, [[0, KB], [1500, KB]], '1.0 KB / 1.0 MB · 0 B/s'],
  ])('%s', (_case, totalBytes, samples, line) => {
    expect(byteLine(trackOf(totalBytes, samples))).toBe(line);
  });
});

describe('bytePercent', () => {
  const track = (totalBytes: number, doneBytes: number[]): ByteTrack => ({
    startedAt: 0,
    totalBytes,
    samples: doneBytes.map((done, i) => ({ at: i * 100, doneBytes: done })),
  });

  it.each<[string, ByteTrack, number | null]>([
    ['before any sample', track(400 * MB, []), null],
    ['with nothing to count', track(0, [0]), null],
    ['at the start', track(400 * MB, [0]), 0],
    ['from the newest sample', track(400 * MB, [10 * MB, 73 * MB]), 18],
    ['rounded down short of the end', track(400 * MB, [400 * MB - 1]), 99],
    ['at the end', track(400 * MB, [400 * MB]), 100],
    ['beyond the total, as full', track(100, [150]), 100],
    ['of a huge batch', track(4 * TB, [TB]), 25],
  ])('%s', (_case, given, percent) => {
    expect(bytePercent(given)).toBe(percent);
  });
});
