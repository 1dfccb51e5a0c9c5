import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build, type Plugin, type ResolvedConfig, type Rollup } from 'vite';
import type { FirstScreenVariant } from '../src/early/variant.ts';

// What the server build of src/prerender/firstScreen.tsx exports.
interface FirstScreenModule {
  FIRST_SCREEN_VARIANTS: readonly FirstScreenVariant[];
  variantTemplateId: (variant: FirstScreenVariant) => string;
  renderFirstScreen: (variant: FirstScreenVariant) => string;
}

const MAIN_SCRIPT = /\s*<script type="module" crossorigin src="([^"]+)"><\/script>/;
const ROOT = '<div id="root"></div>';

/**
 * The page with its first screen prerendered: each variant's markup in a
 * `<template>` after the root, then the early script (a classic script, so the
 * parser runs it before the first frame), which shows the variant this start
 * calls for and loads the main script, named by its `data-main`, afterwards.
 */
export function withFirstScreens(
  html: string,
  screens: Array<{ id: string; markup: string }>,
  bootSrc: string,
): string {
  const main = html.match(MAIN_SCRIPT);
  if (!main) throw new Error('prerender: the page has no main module script');
  if (!html.includes(ROOT)) throw new Error('prerender: the page has no empty root');
  const templates = screens.map(({ id, markup }) => `<template id="${id}">${markup}</template>`);
  const boot = `<script src="${bootSrc}" data-main="${main[1]}"></script>`;
  return html.replace(main[0], '').replace(ROOT, [ROOT, ...templates, boot].join('\n    '));
}

async function bundle(options: Parameters<typeof build>[0]): Promise<Rollup.OutputChunk[]> {
  const result = await build({ logLevel: 'warn', ...options });
  const outputs = (Array.isArray(result) ? result : [result]) as Rollup.RollupOutput[];
  return outputs.flatMap((output) => output.output.filter((item) => item.type === 'chunk'));
}

/**
 * After the page's build: renders the first screen in each variant with the
 * framework's server renderer (from a server build of the page's own modules,
 * so that every asset address is the one the page has), builds the early
 * script, and puts both in the built index.html.
 */
export function prerenderFirstScreen(): Plugin {
  let config: ResolvedConfig;
  return {
    name: 'prerender-first-screen',
    apply: (_, env) => env.command === 'build' && !env.isSsrBuild,
    configResolved(resolved) {
      config = resolved;
    },
    async closeBundle() {
      const outDir = resolve(config.root, config.build.outDir);
      const serverDir = join(config.root, 'node_modules/.prerender');
      rmSync(serverDir, { recursive: true, force: true });
      await build({
        configFile: config.configFile,
        mode: config.mode,
        logLevel: 'warn',
        // The libraries bundled as the page has them (their module forms, the production
        // builds), not as Node would load them.
        ssr: { noExternal: true },
        define: { 'process.env.NODE_ENV': JSON.stringify('production') },
        build: {
          ssr: 'src/prerender/firstScreen.tsx',
          outDir: serverDir,
          emptyOutDir: true,
          copyPublicDir: false,
          rollupOptions: { output: { entryFileNames: 'firstScreen.mjs' } },
        },
      });
      const screens = (await import(
        pathToFileURL(join(serverDir, 'firstScreen.mjs')).href
      )) as FirstScreenModule;
      const rendered = screens.FIRST_SCREEN_VARIANTS.map((variant) => ({
        id: screens.variantTemplateId(variant),
        markup: screens.renderFirstScreen(variant),
      }));

      const [boot] = await bundle({
        configFile: false,
        root: config.root,
        logLevel: 'warn',
        build: {
          write: false,
          minify: true,
          lib: { entry: 'src/early/boot.ts', formats: ['iife'], name: 'sealdropBoot' },
        },
      });
      const hash = createHash('sha256').update(boot.code).digest('hex').slice(0, 8);
      const bootName = `boot-${hash}.js`;
      mkdirSync(join(outDir, config.build.assetsDir), { recursive: true });
      writeFileSync(join(outDir, config.build.assetsDir, bootName), boot.code);

      const page = join(outDir, 'index.html');
      const src = `${config.base}${config.build.assetsDir}/${bootName}`;
      writeFileSync(page, withFirstScreens(readFileSync(page, 'utf8'), rendered, src));
      rmSync(serverDir, { recursive: true, force: true });
    },
  };
}
