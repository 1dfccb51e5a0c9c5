// The page's own rules read their colours from the theme: each variable they
// read must exist in both schemes, and the page's frame must carry the class
// that brings the variables of the scheme shown.
import { render } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { extractAntdStyles, topLevelRules } from './antdStaticStyles';
import { resetHost } from '../src/test/hostDouble';
import { pageTokens, schemeClass } from '../src/theme';
import { ThemeRoot } from '../src/ThemeRoot';

vi.mock('../src/host', async (importActual) => {
  const actual = await importActual<typeof import('../src/host')>();
  const { host: double } = await import('../src/test/hostDouble');
  return { ...actual, ...double };
});

const pageSheet = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../src/styles.css'), 'utf8');
const withoutComments = pageSheet.replace(/\/\*[\s\S]*?\*\//g, '');

/** The variables a scheme's class defines in the static sheet. */
function schemeVariables(sheet: string, isDark: boolean): Map<string, string> {
  const rule = topLevelRules(sheet).find((text) => text.startsWith(`.${schemeClass(isDark)}{`)) ?? '';
  return new Map([...rule.matchAll(/(--[\w-]+):([^;}]+)/g)].map(([, name, value]) => [name, value]));
}

describe('the page sheet and the theme', () => {
  let light = new Map<string, string>();
  let dark = new Map<string, string>();
  beforeAll(() => {
    const sheet = extractAntdStyles(['Card']);
    light = schemeVariables(sheet, false);
    dark = schemeVariables(sheet, true);
  });

  it('reads only variables that both schemes define', () => {
    const read = new Set([...withoutComments.matchAll(/var\((--[\w-]+)\)/g)].map(([, name]) => name));
    expect(read.size).toBeGreaterThan(0);
    const missing = [...read].filter((name) => !light.has(name) || !dark.has(name));
    expect(missing).toEqual([]);
  });

  it("gives each of the page's colours its scheme's value", () => {
    for (const isDark of [false, true]) {
      const variables = isDark ? dark : light;
      expect(variables.get('--ant-page-frame-background')).toBe(pageTokens(isDark).pageFrameBackground);
      expect(variables.get('--ant-page-title')).toBe(pageTokens(isDark).pageTitle);
    }
    expect(light.get('--ant-page-title')).not.toBe(dark.get('--ant-page-title'));
  });

  it('writes no colour of its own and no rule for one scheme alone', () => {
    expect(withoutComments.match(/#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(/gi)).toBeNull();
    expect(withoutComments).not.toMatch(/\.dark\b/);
  });
});

it("puts the frame under the shown scheme's class, so the page's own elements read its variables", async () => {
  resetHost();
  render(<ThemeRoot />);
  const frame = document.querySelector('.app-container')!;
  expect(frame.querySelector('.titlebar')).not.toBeNull();
  const schemes = () => [...frame.classList].filter((name) => name.startsWith('css-var-'));
  expect(schemes()).toEqual([schemeClass(false)]);

  await userEvent.setup().click(document.querySelector<HTMLElement>('.titlebar-btn')!);
  expect(schemes()).toEqual([schemeClass(true)]);
});
