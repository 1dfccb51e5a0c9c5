import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import { keySettling } from '../keySettle';

// jsdom lacks these; Ant Design and the theme root need them.
class ResizeObserverStub {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= ResizeObserverStub as unknown as typeof ResizeObserver;

if (!window.matchMedia) {
  window.matchMedia = vi.fn((query: string) => ({
    matches: false,
    media: query,
    onchange: null,
    addEventListener: () => {},
    removeEventListener: () => {},
    addListener: () => {},
    removeListener: () => {},
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
}

// jsdom has no workers. This one runs the strength worker's own handler, the
// real estimator included, on the test's thread and answers asynchronously as
// a worker does; it ignores the script address.
class InProcessStrengthWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  postMessage(data: unknown) {
    void import('../strengthEstimator').then(({ answer }) => {
      const reply = answer(data as Parameters<typeof answer>[0]);
      this.onmessage?.(new MessageEvent('message', { data: reply }));
    });
  }
  terminate() {}
}
globalThis.Worker ??= InProcessStrengthWorker as unknown as typeof Worker;

// The tests' key presses and clicks share one queue, so none can overtake
// another: clicks need not wait for the keyboard (its own tests set the wait).
keySettling.quietMs = 0;

afterEach(() => cleanup());

// The page keeps Ant Design's List on purpose (small lists, no virtual
// scrolling); its deprecation notice would otherwise drown the test output.
const LIST_DEPRECATION = '[antd: List] The `List` component is deprecated';
const printError = console.error.bind(console);
console.error = (...args: unknown[]) => {
  if (typeof args[0] === 'string' && args[0].includes(LIST_DEPRECATION)) return;
  printError(...args);
};
