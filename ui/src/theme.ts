import type { ThemeConfig } from 'antd';

/** The library's two colour algorithms (passed in, so the build can use its own copy). */
export interface Algorithms {
  defaultAlgorithm: NonNullable<ThemeConfig['algorithm']>;
  darkAlgorithm: NonNullable<ThemeConfig['algorithm']>;
}

/** The class that carries each scheme's design variables in the static sheet. */
export const schemeClass = (isDark: boolean) => (isDark ? 'css-var-dark' : 'css-var-light');

/** The page's accent: the same red in both schemes, where the library would darken it. */
const ACCENT = '#e94560';

/**
 * The colours of the page's own elements (the window frame, its scroll bars,
 * the result rows…), one set per scheme. They join the library's tokens, so
 * the static sheet holds each as a design variable of its scheme's class:
 * `pageFrameBackground` is `var(--ant-page-frame-background)` in styles.css.
 */
export interface PageTokens {
  pageAccent: string;
  pageAccentSoft: string;
  pageDanger: string;
  pageSuccess: string;
  pageMuted: string;
  pageFaint: string;
  pageFrameBackground: string;
  pageTitleBarBg: string;
  pageTitleBarText: string;
  pageTitleBarButton: string;
  pageTitleBarButtonHoverBg: string;
  pageCloseHoverBg: string;
  pageTitle: string;
  pageFileName: string;
  pageControlBorder: string;
  pageDropZoneBg: string;
  pageDropZoneHoverBg: string;
  pageFileButtonBg: string;
  pageListBorder: string;
  pageListBg: string;
  pageTrackBg: string;
  pagePanelBg: string;
  pageResultSuccessBg: string;
  pageResultErrorBg: string;
  pageResultSkippedBg: string;
  pageFormScrollTrack: string;
  pageFormScrollThumb: string;
  pageListScrollTrack: string;
  pageListScrollThumb: string;
  pageSubmitBg: string;
  pageSubmitShadow: string;
}

const sharedPageTokens = {
  pageAccent: ACCENT,
  pageDanger: '#ff4d4f',
  pageSuccess: '#52c41a',
  pageMuted: '#8c8c8c',
  pageTitleBarText: '#e0e0e0',
  pageTitleBarButton: '#b0b0b0',
  pageTitleBarButtonHoverBg: '#ffffff1a',
  pageCloseHoverBg: '#e81123',
  pageFaint: '#999',
  pageDropZoneHoverBg: '#fff1f0',
  pageSubmitBg: `linear-gradient(135deg, ${ACCENT}, #c23353)`,
  pageSubmitShadow: '0 6px 16px #e9456059',
} satisfies Partial<PageTokens>;

const lightPageTokens: PageTokens = {
  ...sharedPageTokens,
  pageAccentSoft: '#fff1f0',
  pageFrameBackground: 'linear-gradient(145deg, #1e3a5f, #0d1b2a, #1b263b)',
  pageTitleBarBg: '#ffffff1a',
  pageTitle: '#1a1a2e',
  pageFileName: '#333',
  pageControlBorder: '#d9d9d9',
  pageDropZoneBg: '#fafafa',
  // The library's own for a default button.
  pageFileButtonBg: '#ffffff',
  pageListBorder: '#f0f0f0',
  pageListBg: 'transparent',
  pageTrackBg: '#0000000f',
  pagePanelBg: '#0000000d',
  pageResultSuccessBg: '#52c41a0d',
  pageResultErrorBg: '#ff4d4f0d',
  pageResultSkippedBg: '#0000000a',
  pageFormScrollTrack: '#0000000a',
  pageFormScrollThumb: '#bfbfbf',
  pageListScrollTrack: '#f5f5f5',
  pageListScrollThumb: '#d9d9d9',
};

// The dark card is translucent slate over the frame: the light scheme's faint
// tints would hardly show on it, so the tints here are stronger.
const darkPageTokens: PageTokens = {
  ...sharedPageTokens,
  pageAccentSoft: '#e945601f',
  pageFrameBackground: 'linear-gradient(145deg, #1a1a2e, #16213e, #0f3460)',
  pageTitleBarBg: '#0006',
  pageTitle: '#f0f0f0',
  pageFileName: '#e0e0e0',
  pageControlBorder: '#475569',
  pageDropZoneBg: '#ffffff0d',
  pageFileButtonBg: '#ffffff0d',
  pageListBorder: '#334155',
  pageListBg: '#0003',
  pageTrackBg: '#ffffff1f',
  pagePanelBg: '#ffffff0d',
  pageResultSuccessBg: '#52c41a2e',
  pageResultErrorBg: '#ff4d4f33',
  pageResultSkippedBg: '#ffffff14',
  pageFormScrollTrack: '#ffffff0f',
  pageFormScrollThumb: '#64748b',
  pageListScrollTrack: '#0000004d',
  pageListScrollThumb: '#475569',
};

export const pageTokens = (isDark: boolean): PageTokens => (isDark ? darkPageTokens : lightPageTokens);

/**
 * The page's theme, where its colours and the library components' sizes are
 * defined. The build derives the static style sheet from it
 * (tools/antdStaticStyles.ts): the components' rules and, for each scheme, the
 * design variables that those rules and styles.css read. The components inject
 * no styles at run time.
 */
export function themeConfig(isDark: boolean, algorithms: Algorithms): ThemeConfig {
  return {
    algorithm: isDark ? algorithms.darkAlgorithm : algorithms.defaultAlgorithm,
    token: { colorPrimary: ACCENT, borderRadius: 4, ...pageTokens(isDark) },
    components: {
      // The window's one card fills it edge to edge.
      Card: {
        colorBgContainer: isDark ? '#1e293bf2' : '#fffffff7',
        borderRadiusLG: 0,
      },
      Tabs: {
        horizontalMargin: '0',
        horizontalItemPadding: '8px 20px',
        itemSelectedColor: ACCENT,
        inkBarColor: ACCENT,
        lineWidthBold: 3,
      },
      List: { itemPaddingSM: '6px 10px' },
      Progress: { defaultColor: ACCENT },
    },
    // One sheet serves both schemes: each scheme's variables hang off a class
    // of its own, which the components and the page's frame carry while that
    // scheme is on.
    cssVar: { key: schemeClass(isDark) },
    zeroRuntime: true,
  };
}
