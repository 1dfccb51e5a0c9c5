import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import type * as Antd from 'antd';
import type { Plugin } from 'vite';
import { themeConfig } from '../src/theme.ts';

// The library's server build, its style extractor and React are loaded as one
// CommonJS set, so that the extractor's style cache and the components share a
// single instance of the style engine.
const require = createRequire(import.meta.url);

const ANTD_IMPORT = /import\s*\{([^}]*)\}\s*from\s*'antd'/g;

/** The names a page's sources import from the library, in first-seen order. */
export function antdImports(sources: string[]): string[] {
  const names = new Set<string>();
  for (const source of sources) {
    for (const [, list] of source.matchAll(ANTD_IMPORT)) {
      for (const item of list.split(',')) {
        const name = item.trim();
        if (name && !name.startsWith('type ')) names.add(name.split(/\s+as\s+/)[0]);
      }
    }
  }
  return [...names];
}

/** The page's own sources under a folder (tests left out). */
export function pageSources(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.tsx?$/.test(file) && !/\.test\.tsx?$/.test(file))
    .filter((file) => !file.split(/[\\/]/).includes('test'))
    .map((file) => readFileSync(join(folder, file), 'utf8'));
}

/**
 * The style sheet of the given components (all of the library's without a
 * list) in both colour schemes, from the
 * library's own style functions and the page's theme. The components' rules
 * read design variables only, so they are the same in both schemes and appear
 * once; each scheme's variables sit under its own class.
 */
export function extractAntdStyles(components?: string[]): string {
  const antd = require('antd') as typeof Antd;
  const React = require('react') as typeof import('react');
  const { extractStyle } = require('@ant-design/static-style-extract') as {
    extractStyle: (options: {
      includes?: string[];
      customTheme: (node: React.ReactElement) => React.ReactElement;
    }) => string;
  };
  const sheet = (isDark: boolean) =>
    extractStyle({
      includes: components,
      customTheme: (node) =>
        React.createElement(
          antd.ConfigProvider,
          // The extractor collects what the components register at run time.
          { theme: { ...themeConfig(isDark, antd.theme), zeroRuntime: false } },
          node,
        ),
    });
  const seen = new Set<string>();
  return [sheet(false), sheet(true)]
    .flatMap(topLevelRules)
    .filter((rule) => !seen.has(rule) && seen.add(rule))
    .join('\n');
}

/** A sheet's top-level rules and at-rule blocks, each whole, in order. */
export function topLevelRules(css: string): string[] {
  const rules: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < css.length; i++) {
    if (css[i] === '{') depth++;
    else if (css[i] === '}' && --depth === 0) {
      rules.push(css.slice(start, i + 1).trim());
      start = i + 1;
    }
  }
  return rules;
}

/**
 * `import 'virtual:antd-styles.css'` gives the static sheet of every library
 * component the page imports under `srcDir`.
 */
export function antdStaticStyles(srcDir: string): Plugin {
  const id = 'virtual:antd-styles.css';
  const resolvedId = '\0' + id;
  return {
    name: 'antd-static-styles',
    resolveId: (source) => (source === id ? resolvedId : undefined),
    load(loading) {
      if (loading !== resolvedId) return undefined;
      for (const file of readdirSync(srcDir, { recursive: true, encoding: 'utf8' }))
        if (/\.tsx?$/.test(file)) this.addWatchFile(join(srcDir, file));
      return extractAntdStyles(antdImports(pageSources(srcDir)));
    },
  };
}
