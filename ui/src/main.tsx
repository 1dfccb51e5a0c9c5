import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { setWindowLanguage, userLocale } from './host';
import { setLanguage } from './i18n';
import { readLanguageChoice, startingLanguage } from './i18n/languageChoice';
import { ThemeRoot } from './ThemeRoot';
// The library's rules first: the page's own sheet builds on them.
import 'virtual:antd-styles.css';
import './styles.css';

// The first render is already in the page's language: no Chinese frame flashes
// before an English one.
async function start() {
  const remembered = readLanguageChoice();
  setLanguage(await startingLanguage(async () => (await userLocale()).language));
  // A remembered choice may differ from the locale the host titled the window by.
  if (remembered !== null) setWindowLanguage(remembered).catch(() => {});

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
}

void start();
