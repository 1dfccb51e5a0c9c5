import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { antdStaticStyles } from './tools/antdStaticStyles.ts';
import { prerenderFirstScreen } from './tools/prerender.ts';

// The host embeds dist/ and serves it from the root of its own scheme:
// index.html (with the first screen prerendered in it, tools/prerender.ts) and
// icon.svg at the root; the early script, the main script, one style sheet, the
// banner images and the password estimator's worker script, which the page
// starts only when it first rates a password, under /assets/. The style sheet
// holds the library components' rules too, derived from the theme at build time.
export default defineConfig({
  base: '/',
  plugins: [
    react(),
    antdStaticStyles(fileURLToPath(new URL('./src', import.meta.url))),
    prerenderFirstScreen(),
  ],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    // antd alone is larger than the default warning limit, and so are the
    // estimator's dictionaries.
    chunkSizeWarningLimit: 1800,
  },
  worker: {
    format: 'es',
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.ts'],
    restoreMocks: true,
    // Ant Design renders slowly under jsdom, more so on a busy machine.
    testTimeout: 60_000,
    // The style sheet is extracted once per test file, before its tests.
    hookTimeout: 60_000,
  },
});
