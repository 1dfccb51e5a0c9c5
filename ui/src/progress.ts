import type { ProgressPayload } from './host';

/**
 * current ÷ total as a whole per cent, halves rounded up. Integer arithmetic:
 * 23 of 40 is 57.5 and must give 58, where 23 / 40 * 100 is 57.49999… in floats.
 */
export function percentOf({ current, total }: ProgressPayload): number {
  if (total <= 0) return 0;
  return Math.floor((200 * current + total) / (2 * total));
}
