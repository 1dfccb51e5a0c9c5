import type { ThemeConfig } from 'antd';

/** The library's two colour algorithms (passed in, so the build can use its own copy). */
export interface Algorithms {
  defaultAlgorithm: NonNullable<ThemeConfig['algorithm']>;
  darkAlgorithm: NonNullable<ThemeConfig['algorithm']>;
}

/** The class that carries each scheme's design variables in the static sheet. */
export const schemeClass = (isDark: boolean) => (isDark ? 'css-var-dark' : 'css-var-light');

/**
 * The page's theme, where its look is defined: the build derives the static
 * style sheet of the library's components from it (tools/antdStaticStyles.ts),
 * so the components inject no styles at run time.
 */
export function themeConfig(isDark: boolean, algorithms: Algorithms): ThemeConfig {
  return {
    algorithm: isDark ? algorithms.darkAlgorithm : algorithms.defaultAlgorithm,
    token: { colorPrimary: '#e94560', borderRadius: 4 },
    // One sheet serves both schemes: each scheme's variables hang off a class
    // of its own, which the components carry while that scheme is on.
    cssVar: { key: schemeClass(isDark) },
    zeroRuntime: true,
  };
}
