// The page in each of its languages, state by state: every text the user reads
// or hears (text, names, placeholders, tooltips) is in the page's language, and
// the title bar's switch changes it at once and remembers the choice.
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult, FileResult } from '../host';
import { deferred, emit, host, listenerCount, resetHost } from '../test/hostDouble';
import { ThemeRoot } from '../ThemeRoot';
import { en } from './en';
import { readLanguageChoice, startingLanguage } from './languageChoice';
import { zh } from './zh';
import { language, setLanguage, t, type Language } from '.';

vi.mock('../host', async (importActual) => {
  const actual = await importActual<typeof import('../host')>();
  const { host: double } = await import('../test/hostDouble');
  return { ...actual, ...double };
});

const HAN = /\p{Script=Han}/u;

/** Every text of the page a user meets: its content and the words given to its controls. */
function shownTexts(root: Element = document.body): string[] {
  const texts = [root.textContent ?? ''];
  for (const element of root.querySelectorAll('*')) {
    for (const name of ['aria-label', 'placeholder', 'title', 'alt']) {
      const value = element.getAttribute(name);
      if (value) texts.push(value);
    }
  }
  return texts;
}

// The language switch names the other language in its own words, by design.
const SWITCH_WORDS = [en['titleBar.language'], en['titleBar.languageMark']];

// English texts a Chinese page must never show: those of the English table that
// differ from the Chinese and stand whole without parameters.
const ENGLISH_ONLY = (Object.keys(en) as (keyof typeof en)[])
  .filter((key) => en[key] !== zh[key] && !en[key].includes('{') && en[key].trim().length >= 4)
  .map((key) => en[key].trim());

function expectOnly(lang: Language, state: string, root?: Element) {
  const texts = shownTexts(root);
  if (lang === 'en') {
    const foreign = texts
      .map((text) => SWITCH_WORDS.reduce((rest, words) => rest.split(words).join(''), text))
      .filter((text) => HAN.test(text));
    expect(foreign, `Chinese in the English page, ${state}`).toEqual([]);
  } else {
    const all = texts.join('\n');
    const foreign = ENGLISH_ONLY.filter((text) => all.includes(text));
    expect(foreign, `English in the Chinese page, ${state}`).toEqual([]);
  }
}

const cancelledRow: FileResult = {
  input_path: '/home/u/c.gif',
  output_path: '',
  success: false,
  message: '已取消',
  skipped: false,
  step: null,
  code: 'cancelled',
  params: {},
};

function finished(): BatchResult {
  const results: FileResult[] = [
    {
      input_path: '/home/u/a.jpg',
      output_path: '/home/u/out/a.enc',
      success: true,
      message: '加密成功',
      skipped: false,
      step: null,
      code: 'encrypted',
      params: {},
    },
    {
      input_path: '/home/u/b.png',
      output_path: '',
      success: false,
      message: '打开文件失败: No such file or directory (os error 2)',
      skipped: false,
      step: 'open',
      code: 'os_error',
      params: { errno: 2, os_text: 'No such file or directory' },
    },
    {
      input_path: '/home/u/d.txt',
      output_path: '',
      success: false,
      message: '已跳过: 文件已存在',
      skipped: true,
      step: null,
      code: 'skipped_exists',
      params: {},
    },
    cancelledRow,
  ];
  return { success_count: 1, fail_count: 2, skip_count: 1, results };
}

function renderPage() {
  const user = userEvent.setup({ delay: null });
  render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
  return user;
}

const click = async (user: ReturnType<typeof renderPage>, selector: string) =>
  user.click(document.querySelector<HTMLElement>(selector)!);

beforeEach(() => {
  resetHost();
  window.localStorage.clear();
});

afterEach(() => {
  act(() => setLanguage('zh'));
});

// The banners' words are drawn in the pictures: each language shows its own.
function expectBanners(lang: Language) {
  const banners = [...document.querySelectorAll<HTMLImageElement>('.carousel img')];
  expect(banners.length).toBeGreaterThan(0);
  for (const banner of banners) expect(banner.getAttribute('src')?.includes('-en.')).toBe(lang === 'en');
}

describe.each<Language>(['zh', 'en'])('the page in %s', (lang) => {
  it('speaks one language in every state, from the empty form to the results', async () => {
    setLanguage(lang);
    const user = renderPage();
    await waitFor(() => expect(listenerCount(['file-conflict', 'close-requested'])).toBe(2));
    expect(screen.getByText(t('mode.encrypt.title'))).toBeInTheDocument();
    expectOnly(lang, 'at start');
    expect(document.documentElement.lang).toBe(lang === 'en' ? 'en' : 'zh-CN');
    expectBanners(lang);

    await user.click(screen.getAllByRole('tab')[1]);
    expect(await screen.findByText(t('mode.decrypt.title'))).toBeInTheDocument();
    expectOnly(lang, 'in decrypt mode');
    await user.click(screen.getAllByRole('tab')[0]);

    // Files, folder and two passwords that differ.
    host.openFilesDialog.mockResolvedValueOnce(['/home/u/a.jpg', '/home/u/b.png', '/home/u/c.gif']);
    await click(user, '.drop-zone, .file-btn');
    expect(await screen.findByText(t('files.count', { count: 3 }))).toBeInTheDocument();
    expect(host.openFilesDialog).toHaveBeenCalledWith(
      expect.objectContaining({
        title: t('mode.encrypt.dialogTitle'),
        filters: expect.arrayContaining([expect.objectContaining({ name: t('filter.images') })]),
      }),
    );
    // Sent without folder, then without password: each field says what it lacks.
    await click(user, '.submit-btn');
    expect(await screen.findByText(t('folder.prompt'), { selector: '.error-text' })).toBeInTheDocument();
    expectOnly(lang, 'without an output folder');
    host.openFolderDialog.mockResolvedValueOnce('/home/u/out');
    await click(user, '.form-section .ant-input-suffix .ant-btn');
    await click(user, '.submit-btn');
    expect(await screen.findByText(t('mode.encrypt.passwordMissing'))).toBeInTheDocument();
    expectOnly(lang, 'without a password');
    expect(host.openFolderDialog).toHaveBeenCalledWith(
      expect.objectContaining({ title: t('folder.dialogTitle') }),
    );
    const [password, confirmation] = document.querySelectorAll<HTMLInputElement>(
      '.form-section input[type=password]',
    );
    await user.click(password);
    await user.paste('correct horse battery staple');
    await user.click(confirmation);
    await user.paste('correct horse');
    await click(user, '.submit-btn');
    expect(await screen.findByText(t('confirmation.mismatch'))).toBeInTheDocument();
    expectOnly(lang, 'with the passwords apart');
    await user.paste(' battery staple');

    // A running batch: its progress, a question about an existing file, a close.
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    await click(user, '.submit-btn');
    await waitFor(() => expect(host.batchEncryptFiles).toHaveBeenCalled());
    act(() => emit('encrypt-progress', { current: 1, total: 3, file_name: 'a.jpg', status: 'processing' }));
    act(() => emit('encrypt-bytes', { done_bytes: 1_500_000_000, total_bytes: 4_300_000_000 }));
    expect(await screen.findByText(t('submit.busy'))).toBeInTheDocument();
    expectOnly(lang, 'while a batch runs');

    act(() => emit('file-conflict', { id: 1, path: '/home/u/out/a.enc', name: 'a.enc' }));
    expect(await screen.findByText(t('conflict.title'))).toBeInTheDocument();
    expect(screen.getByText(t('conflict.applyToRest'))).toBeInTheDocument();
    expectOnly(lang, 'asking about an existing file');
    await user.click(screen.getByRole('button', { name: t('conflict.skip') }));
    await waitFor(() => expect(host.resolveConflict).toHaveBeenCalled());

    act(() => emit('close-requested', null));
    expect(await screen.findByRole('dialog', { name: t('quit.question') })).toBeInTheDocument();
    expectOnly(lang, 'asking before a close');
    await user.click(screen.getByRole('button', { name: t('quit.stay') }));

    // The batch ends: its rows in the page's words, from their codes.
    await act(async () => running.resolve(finished()));
    expect(await screen.findByText(t('results.title'))).toBeInTheDocument();
    expect(
      screen.getByText(t('step.open') + 'No such file or directory (os error 2)'),
    ).toBeInTheDocument();
    expect(screen.getByText(t('core.skipped_exists'))).toBeInTheDocument();
    expectOnly(lang, 'with the results');

    // Switched over with the results shown: the window follows at once, every row too (the
    // toast already up and the closed question keep the words they were made with).
    const other: Language = lang === 'en' ? 'zh' : 'en';
    await click(user, '.titlebar-language');
    expect(await screen.findByText(t('core.skipped_exists'))).toBeInTheDocument();
    expectOnly(other, 'with the results, after the switch', document.querySelector('.app-container')!);
    expectBanners(other);
  });
});

describe('the language switch', () => {
  const switchButton = () => document.querySelector<HTMLElement>('.titlebar-language')!;

  it('changes the whole page at once, tells the host and remembers the choice', async () => {
    const user = renderPage();
    expect(switchButton()).toHaveAccessibleName('切换到 English');
    expect(switchButton()).toHaveTextContent('EN');
    expect(screen.getByText('文件数据加密')).toBeInTheDocument();

    await user.click(switchButton());
    expect(language()).toBe('en');
    expect(screen.getByText('Encrypt files')).toBeInTheDocument();
    expect(screen.getByText('Norvane File Encryption')).toBeInTheDocument();
    expect(switchButton()).toHaveAccessibleName('Switch to 中文');
    expect(switchButton()).toHaveTextContent('中');
    expect(readLanguageChoice()).toBe('en');
    expect(host.setWindowLanguage).toHaveBeenLastCalledWith('en');
    expectOnly('en', 'after the switch');
    expectBanners('en');

    await user.hover(switchButton());
    expect(await screen.findByRole('tooltip', { name: 'Switch to 中文' })).toBeInTheDocument();

    await user.click(switchButton());
    expect(screen.getByText('文件数据加密')).toBeInTheDocument();
    expect(readLanguageChoice()).toBe('zh');
    expect(host.setWindowLanguage).toHaveBeenLastCalledWith('zh');
    expectBanners('zh');
    expect(document.documentElement.lang).toBe('zh-CN');
  });
});

describe('the language a start begins with', () => {
  const storage = window.localStorage;
  afterEach(() => {
    Object.defineProperty(window, 'localStorage', { value: storage, configurable: true });
  });

  it.each<[string, string | null, () => Promise<unknown>, Language]>([
    ['no choice: the locale names English', null, async () => 'en', 'en'],
    ['no choice: the locale names Chinese', null, async () => 'zh', 'zh'],
    ['a remembered choice wins over the locale', 'zh', async () => 'en', 'zh'],
    ['a remembered English choice', 'en', async () => 'zh', 'en'],
    ['the host cannot tell', null, () => Promise.reject(new Error('no host')), 'zh'],
    ['the host answers something else', null, async () => 'fr', 'zh'],
    ['a remembered value that is no language', 'klingon', async () => 'en', 'en'],
  ])('%s', async (_, remembered, askHost, expected) => {
    if (remembered !== null) storage.setItem('sealdrop.language', remembered);
    expect(await startingLanguage(askHost)).toBe(expected);
  });

  it('storage that refuses counts as no choice', async () => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('denied', 'SecurityError');
      },
    });
    expect(await startingLanguage(async () => 'en')).toBe('en');
  });
});
