import { ConfigProvider, theme } from 'antd';
import enUS from 'antd/locale/en_US';
import zhCN from 'antd/locale/zh_CN';
import { useEffect, useState } from 'react';
import { useLanguage } from './i18n';
import { MainScreen } from './MainScreen';
import { themeConfig } from './theme';

const DARK_SCHEME = '(prefers-color-scheme: dark)';

interface ThemeRootProps {
  /** The scheme to start in; the system's without it. */
  startsDark?: boolean;
  /** The strong switch's first state; the remembered one without it. */
  startsStrong?: boolean;
}

/**
 * Holds the theme: it follows the system's colour scheme, live, and the title
 * bar's toggle overrides it until the system changes again. Nothing is stored.
 * The starting state can be given: a prerendered screen is hydrated in the
 * state it was rendered in.
 */
export function ThemeRoot({ startsDark, startsStrong }: ThemeRootProps = {}) {
  // Every text is looked up as it renders: a new language re-renders the whole page.
  const language = useLanguage();
  const [isDark, setIsDark] = useState(
    () => startsDark ?? window.matchMedia(DARK_SCHEME).matches,
  );

  // The document names the language shown, so that a screen reader speaks it with the
  // right voice and the engine picks the right glyph forms.
  useEffect(() => {
    document.documentElement.lang = language === 'en' ? 'en' : 'zh-CN';
  }, [language]);

  useEffect(() => {
    const query = window.matchMedia(DARK_SCHEME);
    const follow = (event: MediaQueryListEvent) => setIsDark(event.matches);
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, []);

  return (
    // The library's own texts (the password field's show/hide toggle…) in the page's language.
    <ConfigProvider theme={themeConfig(isDark, theme)} locale={language === 'en' ? enUS : zhCN}>
      <MainScreen isDark={isDark} onThemeChange={setIsDark} strongAtStart={startsStrong} />
    </ConfigProvider>
  );
}
