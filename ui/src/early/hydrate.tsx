// The page takes over the prerendered screen the early script showed: it
// hydrates it in the state it was rendered in, then gets the input given to it
// meanwhile, in order.
import { StrictMode, useEffect, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { hydrateRoot, type HydrationOptions, type Root } from 'react-dom/client';
import { setLanguage } from '../i18n';
import { ThemeRoot } from '../ThemeRoot';
import type { EarlyStart } from './early';
import { replaySteps } from './replay';

/** Calls `onLive` after every effect of the tree below has run. */
function Live({ onLive, children }: { onLive: () => void; children: ReactNode }) {
  useEffect(onLive, [onLive]);
  return children;
}

/** Resolves with the page's root once the recorded input has been replayed: the page is live. */
export function hydrateFirstScreen(
  root: HTMLElement,
  early: EarlyStart,
  options: Pick<HydrationOptions, 'onRecoverableError'> = {},
): Promise<Root> {
  const { variant, recorder } = early;
  setLanguage(variant.language);
  return new Promise((live) => {
    let started = false;
    const replay = () => {
      if (started) return;
      started = true;
      // Once the framework's work at hand is done (not within it): the early script records
      // until then.
      queueMicrotask(() => {
        early.stopHostEvents();
        const steps = recorder.finish();
        // How much input the screen took before the page was live, for the tests to see.
        document.documentElement.dataset.earlySteps = String(steps.length);
        replaySteps(steps, root, {
          flush: (step) => flushSync(step),
          dispatchHost: (event, payload) => window.__SEALDROP_DISPATCH__?.(event, payload),
        });
        live(app);
      });
    };
    const app = hydrateRoot(
      root,
      <StrictMode>
        <Live onLive={replay}>
          <ThemeRoot startsDark={variant.dark} startsStrong={variant.strong} />
        </Live>
      </StrictMode>,
      options,
    );
  });
}
