// The page's first script, run by the parser right after the prerendered
// screens: it puts the one this start calls for into the root before the first
// frame, records the input given to it, and loads the page's main script once
// that frame is painted. The main script hydrates the screen and replays the
// input (see main.tsx).
import { languageToStartIn, readLanguageChoice } from '../i18n/languageChoice';
import { readStrongChoice } from '../strongChoice';
import { placeInkBars } from './inkBar';
import { startRecorder } from './recorder';
import { variantTemplateId, type FirstScreenVariant } from './variant';
import { EARLY_HOST_EVENTS, type EarlyStart } from './early';

const script = document.currentScript as HTMLScriptElement | null;
const root = document.getElementById('root');
const variant: FirstScreenVariant = {
  language: languageToStartIn(readLanguageChoice(), window.__SEALDROP_LOCALE__?.language),
  dark: window.matchMedia('(prefers-color-scheme: dark)').matches,
  strong: readStrongChoice(),
};
const template = document.getElementById(variantTemplateId(variant));

if (root && template instanceof HTMLTemplateElement) {
  root.replaceChildren(template.content.cloneNode(true));
  document.documentElement.lang = variant.language === 'en' ? 'en' : 'zh-CN';
  placeInkBars(root);
  const recorder = startRecorder(root);
  const early: EarlyStart = { variant, recorder, stopHostEvents: () => {} };
  // The host sends a drop only to a page that listens for it.
  const bridge = window.__SEALDROP__;
  if (bridge) {
    const ids = EARLY_HOST_EVENTS.map((event) =>
      bridge.listen(event, (payload) => recorder.host(event, payload)).then(
        (id) => [event, id] as const,
        () => null,
      ),
    );
    early.stopHostEvents = () => {
      for (const pending of ids)
        void pending.then((entry) => entry && bridge.unlisten(entry[0], entry[1]).catch(() => {}));
    };
  }
  Object.defineProperty(window, '__SEALDROP_EARLY__', { value: early });
}
for (const unused of document.querySelectorAll('template[id^="first-screen-"]')) unused.remove();

// The main script takes the page's thread for a while: it starts once the first
// frame is being painted (or after a while in a window that gets no frames).
const main = script?.dataset.main;
if (main) {
  let loaded = false;
  const load = () => {
    if (loaded) return;
    loaded = true;
    const element = document.createElement('script');
    element.type = 'module';
    element.crossOrigin = '';
    element.src = main;
    document.head.append(element);
  };
  requestAnimationFrame(load);
  setTimeout(load, 2000);
}
