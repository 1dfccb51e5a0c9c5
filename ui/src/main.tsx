import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { hydrateFirstScreen } from './early/hydrate';
import { setWindowLanguage, userLocale } from './host';
import { setLanguage } from './i18n';
import { readLanguageChoice, startingLanguage } from './i18n/languageChoice';
import { ThemeRoot } from './ThemeRoot';
// The library's rules first: the page's own sheet builds on them.
import 'virtual:antd-styles.css';
import './styles.css';

// Without a prerendered screen the first render is already in the page's
// language: no Chinese frame flashes before an English one.
async function render(root: HTMLElement) {
  setLanguage(await startingLanguage(async () => (await userLocale()).language));
  createRoot(root).render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
}

const root = document.getElementById('root')!;
// A remembered choice may differ from the locale the host titled the window by.
const remembered = readLanguageChoice();
if (remembered !== null) setWindowLanguage(remembered).catch(() => {});
if (window.__SEALDROP_EARLY__) void hydrateFirstScreen(root, window.__SEALDROP_EARLY__);
else void render(root);
