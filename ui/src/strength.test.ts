import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The browser's Worker, as the page uses it: it answers each request with a score.
class FakeWorker {
  static started: FakeWorker[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  terminated = false;
  constructor() {
    FakeWorker.started.push(this);
  }
  postMessage({ id }: { id: number }) {
    queueMicrotask(() => this.onmessage?.({ data: { id, score: 3 } }));
  }
  terminate() {
    this.terminated = true;
  }
}

beforeEach(() => {
  FakeWorker.started = [];
  vi.resetModules();
  vi.useFakeTimers();
  vi.stubGlobal('Worker', FakeWorker);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the strength estimator thread', () => {
  it('is stopped once idle, and a later rating starts a new one', async () => {
    const { rateStrength, WORKER_IDLE_MS } = await import('./strength');
    expect(await rateStrength('correct horse')).toBe(3);
    expect(await rateStrength('correct horse battery')).toBe(3);
    expect(FakeWorker.started).toHaveLength(1);

    vi.advanceTimersByTime(WORKER_IDLE_MS - 1);
    expect(FakeWorker.started[0].terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(FakeWorker.started[0].terminated).toBe(true);

    expect(await rateStrength('staple')).toBe(3);
    expect(FakeWorker.started).toHaveLength(2);
    expect(FakeWorker.started[1].terminated).toBe(false);
  });

  it('is not stopped while a rating is on its way, nor soon after a new one', async () => {
    const { rateStrength, WORKER_IDLE_MS } = await import('./strength');
    await rateStrength('first');
    vi.advanceTimersByTime(WORKER_IDLE_MS - 10);
    const second = rateStrength('second');
    vi.advanceTimersByTime(20);
    expect(FakeWorker.started[0].terminated).toBe(false);
    expect(await second).toBe(3);
    vi.advanceTimersByTime(WORKER_IDLE_MS - 10);
    expect(FakeWorker.started[0].terminated).toBe(false);
    vi.advanceTimersByTime(10);
    expect(FakeWorker.started[0].terminated).toBe(true);
  });
});
