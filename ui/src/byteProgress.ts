// The byte line under a running batch's progress: amount done, speed and time
// left, computed from the byte count events and the times they arrived.
import { t } from './i18n';

/** Samples older than this, measured from the newest, no longer count toward the speed. */
export const SPEED_WINDOW_MS = 3000;

/** Time left is not guessed before the batch has run this long. */
export const TIME_LEFT_DELAY_MS = 1000;

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export interface ByteSample {
  /** Arrival time in milliseconds, on the same clock as `ByteTrack.startedAt`. */
  at: number;
  doneBytes: number;
}

export interface ByteTrack {
  startedAt: number;
  totalBytes: number;
  /** Oldest first; the newest is the current state. */
  samples: ByteSample[];
}

/** A byte count in 1024 steps, one decimal above bytes: "512 B", "1.5 KB", "4.0 GB". */
export function formatBytes(bytes: number): string {
  const count = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (Math.round(count) < 1024) return `${Math.round(count)} B`;
  let value = count / 1024;
  let unit = 1;
  // Step up when rounding would print 1024.0 of the smaller unit.
  while (unit < UNITS.length - 1 && Math.round(value * 10) >= 1024 * 10) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}

export function formatSpeed(bytesPerSecond: number): string {
  return `${formatBytes(bytesPerSecond)}/s`;
}

/** Whole seconds, rounded up: "剩余 8 秒", "剩余 3 分 20 秒", "剩余 1 小时 5 分". */
export function formatTimeLeft(seconds: number): string {
  const total = Math.max(0, Math.ceil(seconds));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const rest = total % 60;
  if (hours > 0) {
    return minutes > 0
      ? t('timeLeft.hoursMinutes', { hours, minutes })
      : t('timeLeft.hours', { hours });
  }
  if (minutes > 0) {
    return rest > 0
      ? t('timeLeft.minutesSeconds', { minutes, seconds: rest })
      : t('timeLeft.minutes', { minutes });
  }
  return t('timeLeft.seconds', { seconds: rest });
}

/**
 * Adds a sample and drops those that left the speed window, keeping the
 * newest of them as the window's start, so sparse events still give a speed.
 */
export function addSample(
  track: ByteTrack,
  totalBytes: number,
  sample: ByteSample,
): ByteTrack {
  const samples = [...track.samples, sample];
  const windowStart = sample.at - SPEED_WINDOW_MS;
  let first = 0;
  while (first + 1 < samples.length && samples[first + 1].at <= windowStart) first += 1;
  return { startedAt: track.startedAt, totalBytes, samples: samples.slice(first) };
}

/** Bytes per second over the samples kept, or null while it cannot be told. */
export function speedOf({ samples }: ByteTrack): number | null {
  if (samples.length < 2) return null;
  const first = samples[0];
  const last = samples[samples.length - 1];
  const seconds = (last.at - first.at) / 1000;
  if (seconds <= 0) return null;
  return Math.max(0, last.doneBytes - first.doneBytes) / seconds;
}

/** The whole line, e.g. "1.2 GB / 4.0 GB · 350.0 MB/s · 剩余 8 秒"; null before any sample. */
export function byteLine(track: ByteTrack): string | null {
  const last = track.samples.at(-1);
  if (!last) return null;
  const parts = [`${formatBytes(last.doneBytes)} / ${formatBytes(track.totalBytes)}`];
  const speed = speedOf(track);
  if (speed !== null) {
    parts.push(formatSpeed(speed));
    const remaining = track.totalBytes - last.doneBytes;
    if (speed > 0 && remaining > 0 && last.at - track.startedAt >= TIME_LEFT_DELAY_MS) {
      parts.push(formatTimeLeft(remaining / speed));
    }
  }
  return parts.join(' · ');
}

/**
 * The share of the batch's bytes done, as a whole per cent rounded down, so a
 * large file never shows full before its last byte; null before any sample or
 * when the batch has no bytes to count.
 */
export function bytePercent(track: ByteTrack): number | null {
  const last = track.samples.at(-1);
  if (!last || !(track.totalBytes > 0)) return null;
  const done = Math.min(Math.max(last.doneBytes, 0), track.totalBytes);
  return Math.floor((done * 100) / track.totalBytes);
}
