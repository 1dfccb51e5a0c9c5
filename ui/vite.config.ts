import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The host embeds dist/ and serves it from the root of its own scheme:
// index.html and icon.svg at the root, one script, one style sheet and the
// banner images under /assets/.
export default defineConfig({
  base: '/',
  plugins: [react()],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    // One module by design; antd alone is larger than the default warning limit.
    chunkSizeWarningLimit: 1500,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.ts'],
    restoreMocks: true,
    // Ant Design renders slowly under jsdom, more so on a busy machine.
    testTimeout: 30_000,
  },
});
