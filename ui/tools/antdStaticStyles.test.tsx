// The static sheet of the library's components: derived from the theme, and
// covering every component the page shows, so none renders unstyled.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { BatchResult } from '../src/host';
import { deferred, emit, host, resetHost } from '../src/test/hostDouble';
import { ThemeRoot } from '../src/ThemeRoot';
import { antdImports, extractAntdStyles, pageSources, topLevelRules } from './antdStaticStyles';

vi.mock('../src/host', async (importActual) => {
  const actual = await importActual<typeof import('../src/host')>();
  const { host: double } = await import('../src/test/hostDouble');
  return { ...actual, ...double };
});

const srcDir = join(dirname(fileURLToPath(import.meta.url)), '../src');

describe('antdImports', () => {
  it.each([
    [["import { Button, Flex } from 'antd';"], ['Button', 'Flex']],
    [["import {\n  Card,\n  message,\n  type InputRef,\n} from 'antd';"], ['Card', 'message']],
    [["import { Tabs as ModeTabs } from 'antd';"], ['Tabs']],
    [["import { Button } from 'antd';", "import { Button, List } from 'antd';"], ['Button', 'List']],
    [["import { CloseOutlined } from '@ant-design/icons';", "import type { ThemeConfig } from 'antd';"], []],
  ])('finds the library names in %j', (sources, names) => {
    expect(antdImports(sources)).toEqual(names);
  });

  it('reads the page and leaves its tests out', () => {
    const names = antdImports(pageSources(srcDir));
    expect(names).toEqual(expect.arrayContaining(['ConfigProvider', 'Button', 'Tabs', 'message']));
  });
});

describe('topLevelRules', () => {
  it('keeps nested blocks whole', () => {
    expect(topLevelRules('a{x:1}@media (min-width:1px){b{y:2}}\n@keyframes k{0%{z:0}}')).toEqual([
      'a{x:1}',
      '@media (min-width:1px){b{y:2}}',
      '@keyframes k{0%{z:0}}',
    ]);
  });
});

describe('the extracted sheet', () => {
  let sheet = '';
  let wholeLibrary = '';
  beforeAll(() => {
    sheet = extractAntdStyles(antdImports(pageSources(srcDir)));
    wholeLibrary = extractAntdStyles();
  });

  /** The scheme variables a class carries in the sheet. */
  const variable = (schemeClass: string, name: string) =>
    topLevelRules(sheet)
      .find((rule) => rule.startsWith(`.${schemeClass}{`))
      ?.match(new RegExp(`${name}:([^;}]+)`))?.[1];

  it('holds both schemes from the theme, each under its own class', () => {
    expect(variable('css-var-light', '--ant-color-primary')).toBe('#e94560');
    expect(variable('css-var-light', '--ant-border-radius')).toBe('4px');
    expect(variable('css-var-light', '--ant-color-bg-container')).toBe('#ffffff');
    expect(variable('css-var-dark', '--ant-color-bg-container')).toBe('#141414');
    expect(variable('css-var-dark', '--ant-border-radius')).toBe('4px');
    expect(sheet).not.toMatch(/prefers-color-scheme/);
  });

  it('holds each component rule once', () => {
    const rules = topLevelRules(sheet);
    expect(new Set(rules).size).toBe(rules.length);
  });

  // Many of the library's classes are markers with no rules of their own: a
  // class counts as unstyled when the library has rules for it and the sheet has none.
  it('has rules for every library class the page shows, in both schemes', async () => {
    const unstyled = new Set<string>();
    let seen = 0;
    const check = (state: string) => {
      for (const element of document.querySelectorAll('[class]'))
        for (const name of element.classList) {
          if (!/^ant-/.test(name)) continue;
          seen++;
          if (hasRule(wholeLibrary, name) && !hasRule(sheet, name)) unstyled.add(`${name} (${state})`);
        }
    };
    resetHost();
    const user = userEvent.setup({ delay: null });
    render(<ThemeRoot />);
    check('first screen');

    host.openFilesDialog.mockResolvedValueOnce(['/home/u/a.jpg', '/home/u/b.png']);
    await user.click(screen.getByRole('button', { name: /点击选择文件/ }));
    await screen.findByText('2 个文件');
    host.openFolderDialog.mockResolvedValueOnce('/home/u/out');
    await user.click(screen.getByRole('button', { name: '选择' }));
    await user.click(screen.getByPlaceholderText(/请设置密码/));
    await user.paste('secret');
    await user.click(screen.getByPlaceholderText('请再次输入密码'));
    await user.paste('secret');
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    await user.click(screen.getByRole('button', { name: /开始批量/ }));
    act(() => emit('encrypt-progress', { current: 1, total: 2, file_name: 'a.jpg', status: 'processing' }));
    check('running');
    act(() => emit('file-conflict', { id: 1, path: '/home/u/out/a.enc', name: 'a.enc' }));
    await screen.findByRole('checkbox', { name: '对其余冲突执行相同操作' });
    check('conflict question');
    await user.click(screen.getByRole('checkbox'));
    check('conflict question, checked');
    await user.click(screen.getByRole('button', { name: '保留两者' }));

    await act(async () =>
      running.resolve({
        success_count: 1,
        fail_count: 1,
        skip_count: 1,
        results: [
          { input_path: '/home/u/a.jpg', output_path: '/home/u/out/a.enc', success: true, message: '加密成功', skipped: false },
          { input_path: '/home/u/b.png', output_path: '', success: false, message: '打开文件失败', skipped: false },
          { input_path: '/home/u/c.png', output_path: '', success: false, message: '已跳过: 文件已存在', skipped: true },
        ],
      }),
    );
    await screen.findByText('处理结果');
    await user.hover(screen.getAllByRole('button', { name: '打开所在文件夹' })[0]);
    await screen.findByText('打开所在文件夹');
    check('results, toast and tooltip');

    await user.click(document.querySelector<HTMLElement>('.titlebar-btn')!);
    expect(document.querySelector('.css-var-dark')).not.toBeNull();
    check('dark');
    await user.click(screen.getByRole('tab', { name: /解密/ }));
    check('decrypt');

    expect(seen).toBeGreaterThan(0);
    expect([...unstyled]).toEqual([]);
  });
});

/** Whether a rule of the sheet selects the class (not only a longer name). */
function hasRule(sheet: string, name: string): boolean {
  return new RegExp(`\\.${name}(?![\\w-])`).test(sheet);
}

it('is what the build serves: the page imports the extracted sheet before its own', () => {
  const main = readFileSync(join(srcDir, 'main.tsx'), 'utf8');
  expect(main.indexOf("import 'virtual:antd-styles.css'")).toBeGreaterThan(-1);
  expect(main.indexOf("import 'virtual:antd-styles.css'")).toBeLessThan(main.indexOf("import './styles.css'"));
});
