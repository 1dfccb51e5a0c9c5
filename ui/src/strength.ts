// Password strength, rated in a worker thread that starts the first time a
// password is rated, so neither the first paint nor any key press waits for it.
import { useEffect, useState } from 'react';
import type { TextKey } from './i18n';
import type { StrengthAnswer, StrengthScore } from './strengthEstimator';

export type { StrengthScore } from './strengthEstimator';

/** Each score's label (a key into the page's string table) and colour. */
export const STRENGTH_LEVELS: ReadonlyArray<{ label: TextKey; color: string }> = [
  { label: 'strength.0', color: '#ff4d4f' },
  { label: 'strength.1', color: '#ff7a45' },
  { label: 'strength.2', color: '#faad14' },
  { label: 'strength.3', color: '#73d13d' },
  { label: 'strength.4', color: '#52c41a' },
];

let worker: Worker | null = null;
let workerFailed = false;
let nextId = 1;
const waiting = new Map<number, (score: StrengthScore | null) => void>();

/**
 * A worker with nothing to rate for this long is stopped: its dictionaries hold tens
 * of MiB of the web process (and its heap the passwords it rated) that a batch and
 * its results can use. The next rating starts a new one.
 */
export const WORKER_IDLE_MS = 5000;
let idleStop: ReturnType<typeof setTimeout> | undefined;

function stopWhenIdle() {
  clearTimeout(idleStop);
  idleStop = undefined;
  if (waiting.size > 0 || !worker) return;
  idleStop = setTimeout(() => {
    idleStop = undefined;
    worker?.terminate();
    worker = null;
  }, WORKER_IDLE_MS);
}

function settleAll(score: StrengthScore | null) {
  for (const settle of waiting.values()) settle(score);
  waiting.clear();
}

function estimatorWorker(): Worker | null {
  if (worker || workerFailed) return worker;
  try {
    worker = new Worker(new URL('./strengthWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    workerFailed = true;
    return null;
  }
  worker.onmessage = ({ data }: MessageEvent<StrengthAnswer>) => {
    const settle = waiting.get(data.id);
    waiting.delete(data.id);
    settle?.(data.score);
    stopWhenIdle();
  };
  // A worker that cannot load or fails is not started again: the meter stays hidden.
  worker.onerror = () => {
    worker?.terminate();
    worker = null;
    workerFailed = true;
    settleAll(null);
  };
  return worker;
}

/** The password's score, or null when no estimator can rate it. */
export function rateStrength(password: string): Promise<StrengthScore | null> {
  clearTimeout(idleStop);
  idleStop = undefined;
  const rater = estimatorWorker();
  if (!rater) return Promise.resolve(null);
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    rater.postMessage({ id, password });
  });
}

/** A password is rated once typing has paused this long, so the worker's work never competes with typing. */
export const RATING_PAUSE_MS = 250;

/**
 * The latest score of `password`: null while it is empty or before its first
 * rating; while a new rating is on its way the previous one stays shown.
 */
export function useStrength(password: string): StrengthScore | null {
  const [score, setScore] = useState<StrengthScore | null>(null);
  // An emptied field forgets its rating, so the next password starts unrated.
  if (password === '' && score !== null) setScore(null);
  useEffect(() => {
    if (password === '') return;
    let live = true;
    const pause = setTimeout(() => {
      void rateStrength(password).then((rated) => {
        if (live && rated !== null) setScore(rated);
      });
    }, RATING_PAUSE_MS);
    return () => {
      live = false;
      clearTimeout(pause);
    };
  }, [password]);
  return password === '' ? null : score;
}
