import { ConfigProvider, theme } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import { useEffect, useState } from 'react';
import { MainScreen } from './MainScreen';
import { themeConfig } from './theme';

const DARK_SCHEME = '(prefers-color-scheme: dark)';

/**
 * Holds the theme: it follows the system's colour scheme, live, and the title
 * bar's toggle overrides it until the system changes again. Nothing is stored.
 */
export function ThemeRoot() {
  const [isDark, setIsDark] = useState(() => window.matchMedia(DARK_SCHEME).matches);

  useEffect(() => {
    const query = window.matchMedia(DARK_SCHEME);
    const follow = (event: MediaQueryListEvent) => setIsDark(event.matches);
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, []);

  return (
    // The library's own texts (the password field's show/hide toggle…) in the page's language.
    <ConfigProvider theme={themeConfig(isDark, theme)} locale={zhCN}>
      <MainScreen isDark={isDark} onThemeChange={setIsDark} />
    </ConfigProvider>
  );
}
