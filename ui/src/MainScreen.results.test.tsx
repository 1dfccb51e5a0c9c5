// Questions about existing files, the result rows and toasts, and where the folder dialog opens.
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult, ConflictChoice, FileResult } from './host';
import { deferred, emit, host, listenerCount, resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

type User = ReturnType<typeof userEvent.setup>;

async function renderPage() {
  const user = userEvent.setup({ delay: null });
  render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
  await waitFor(() => expect(listenerCount(['file-conflict'])).toBe(1));
  return user;
}

const submitButton = () => screen.getByRole('button', { name: /开始批量|处理中/ });
const passwordInput = () => screen.getByPlaceholderText(/请设置密码|请输入解密密码/);
const dialog = () => document.querySelector<HTMLElement>('.conflict-dialog');
const toasts = () => [...document.querySelectorAll('.ant-message-notice')].map((e) => e.textContent);
const rowTexts = (selector: string) =>
  [...document.querySelectorAll(`.results-list ${selector}`)].map((e) => e.textContent);

async function pickFiles(user: User, paths: string[]) {
  host.openFilesDialog.mockResolvedValueOnce(paths);
  await user.click(screen.getByRole('button', { name: /点击选择文件|个文件/ }));
  await screen.findByText(`${paths.length} 个文件`);
}

async function pickFolder(user: User, folder: string) {
  host.openFolderDialog.mockResolvedValueOnce(folder);
  await user.click(screen.getByRole('button', { name: '选择' }));
  await waitFor(() => expect(screen.getByDisplayValue(folder)).toBeInTheDocument());
}

/** Files, folder and password filled in, in the current mode. */
async function fillForm(user: User, files: string[]) {
  await pickFiles(user, files);
  await pickFolder(user, '/home/u/out');
  await user.click(passwordInput());
  await user.paste('secret');
  const confirmation = screen.queryByPlaceholderText('请再次输入密码');
  if (confirmation) {
    await user.click(confirmation);
    await user.paste('secret');
  }
}

/** Starts a batch of the current mode that runs until the test settles it. */
async function startBatch(user: User, mode: 'encrypt' | 'decrypt' = 'encrypt') {
  const running = deferred<BatchResult>();
  const command = mode === 'encrypt' ? host.batchEncryptFiles : host.batchDecryptFiles;
  command.mockReturnValueOnce(running.promise);
  await user.click(submitButton());
  expect(submitButton()).toHaveTextContent('处理中...');
  return running;
}

const ok = (input_path: string, output_path: string): FileResult => ({
  input_path,
  output_path,
  success: true,
  message: '成功',
  skipped: false,
});
const skipped = (input_path: string, output_path = ''): FileResult => ({
  input_path,
  output_path,
  success: false,
  message: '已跳过: 文件已存在',
  skipped: true,
});

function answer(results: FileResult[]): BatchResult {
  return {
    success_count: results.filter((r) => r.success).length,
    fail_count: results.filter((r) => !r.success && !r.skipped).length,
    skip_count: results.filter((r) => r.skipped).length,
    results,
  };
}

beforeEach(() => {
  resetHost();
});

describe('the question about an existing file', () => {
  const ask = (id: number, name: string) =>
    act(() => emit('file-conflict', { id, path: `/home/u/out/${name}`, name }));

  it('sends "ask" with every batch, names the file and offers the three answers and the checkbox', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/photo.jpg']);
    await startBatch(user);
    expect(host.batchEncryptFiles).toHaveBeenCalledWith(expect.objectContaining({ conflicts: 'ask' }));
    expect(dialog()).toBeNull();

    ask(4, 'photo.enc');
    const shown = await waitFor(() => within(screen.getByRole('dialog')));
    expect(shown.getByText('文件已存在')).toBeVisible();
    expect(shown.getByText('photo.enc')).toBeVisible();
    expect(shown.getByText(/\/home\/u\/out/)).toBeVisible();
    const answers = shown.getAllByRole('button').map((button) => button.textContent?.replace(/\s/g, ''));
    expect(answers).toEqual(['替换', '保留两者', '跳过']);
    expect(shown.getByRole('checkbox', { name: '对其余冲突执行相同操作' })).not.toBeChecked();
    expect(host.resolveConflict).not.toHaveBeenCalled();
  });

  it.each<[string, ConflictChoice, boolean]>([
    ['替换', 'replace', false],
    ['保留两者', 'keepBoth', false],
    ['跳过', 'skip', false],
    ['替换', 'replace', true],
    ['保留两者', 'keepBoth', true],
    ['跳过', 'skip', true],
  ])('answers "%s" as %s, for the rest too: %s', async (label, choice, applyToRest) => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/photo.jpg']);
    await startBatch(user);
    ask(11, 'photo.enc');
    const shown = await waitFor(() => within(screen.getByRole('dialog')));
    if (applyToRest) await user.click(shown.getByRole('checkbox'));
    await user.click(shown.getByRole('button', { name: label }));

    expect(host.resolveConflict).toHaveBeenCalledExactlyOnceWith(11, choice, applyToRest);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('asks the next question afresh, with the checkbox clear, and cannot be dismissed', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg', '/home/u/b.jpg']);
    await startBatch(user);
    ask(1, 'a.enc');
    ask(2, 'b.enc');
    let shown = await waitFor(() => within(screen.getByRole('dialog')));
    expect(shown.getByText('a.enc')).toBeVisible();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeVisible();
    expect(document.querySelector('.ant-modal-close')).toBeNull();

    await user.click(shown.getByRole('checkbox'));
    await user.click(shown.getByRole('button', { name: '跳过' }));
    shown = await waitFor(() => within(screen.getByRole('dialog')));
    await waitFor(() => expect(shown.getByText('b.enc')).toBeVisible());
    expect(shown.getByRole('checkbox')).not.toBeChecked();
    await user.click(shown.getByRole('button', { name: '替换' }));
    expect(host.resolveConflict.mock.calls).toEqual([
      [1, 'skip', true],
      [2, 'replace', false],
    ]);
  });

  it('goes away when its batch ends unanswered, and a refused answer is not reported', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    const running = await startBatch(user);
    ask(5, 'a.enc');
    await waitFor(() => expect(screen.getByRole('dialog')).toBeVisible());
    await act(async () =>
      running.resolve(answer([{ ...skipped('/home/u/a.jpg'), skipped: false, message: '已取消' }])),
    );
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(host.resolveConflict).not.toHaveBeenCalled();

    await startBatch(user);
    host.resolveConflict.mockRejectedValueOnce('unknown conflict id 6');
    ask(6, 'a.enc');
    await user.click(await screen.findByRole('button', { name: '保留两者' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.querySelector('.ant-message-notice-error')).toBeNull();
  });
});

describe('result rows', () => {
  it('say a skipped file was skipped, apart from failures, and count it in the toast', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg', '/home/u/b.jpg']);
    const running = await startBatch(user);
    await act(async () =>
      running.resolve(answer([ok('/home/u/a.jpg', '/home/u/out/a.enc'), skipped('/home/u/b.jpg')])),
    );
    await screen.findByText('处理结果');

    const row = document.querySelector<HTMLElement>('.results-list .result-skipped')!;
    expect(within(row).getByText('已跳过: 文件已存在')).toHaveClass('result-msg', 'skipped');
    expect(within(row).queryByRole('button')).toBeNull();
    expect(document.querySelectorAll('.results-list .result-error')).toHaveLength(0);
    expect(document.querySelector('.results-header')).toHaveTextContent(/1.*0.*1/);
    await waitFor(() => expect(toasts()).toContain('完成: 成功 1 个, 跳过 1 个'));
  });

  it('name the file a decryption restored, and an encryption output only when numbered', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg', '/home/u/a.png']);
    let running = await startBatch(user);
    await act(async () =>
      running.resolve(
        answer([ok('/home/u/a.jpg', '/home/u/out/a.enc'), ok('/home/u/a.png', '/home/u/out/a (1).enc')]),
      ),
    );
    await screen.findByText('处理结果');
    expect(rowTexts('.result-file')).toEqual(['a.jpg', 'a.png → a (1).enc']);

    await user.click(screen.getByRole('tab', { name: /解密/ }));
    await fillForm(user, ['/s/会议记录.enc', '/s/photo.enc', '/s/x.enc', '/s/gone.enc']);
    running = await startBatch(user, 'decrypt');
    await act(async () =>
      running.resolve(
        answer([
          ok('/s/会议记录.enc', '/home/u/out/会议记录.txt'),
          ok('/s/photo.enc', '/home/u/out/holiday (1).jpg'),
          skipped('/s/x.enc'),
          { ...skipped('/s/gone.enc'), skipped: false, message: '解密失败: 文件不完整' },
        ]),
      ),
    );
    await screen.findByText('处理结果');
    // The skipped and the failed row first.
    expect(rowTexts('.result-file')).toEqual([
      'x.enc',
      'gone.enc',
      '会议记录.enc → 会议记录.txt',
      'photo.enc → holiday (1).jpg',
    ]);
  });

  it('show a failure from its code, the OS\'s own words as given, and a row without one as sent', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg', '/home/u/b.jpg', '/home/u/c.jpg']);
    const running = await startBatch(user);
    const failure = (input_path: string, coded: Partial<FileResult>): FileResult => ({
      input_path,
      output_path: '',
      success: false,
      message: 'the words of an older catalog',
      skipped: false,
      ...coded,
    });
    await act(async () =>
      running.resolve(
        answer([
          failure('/home/u/a.jpg', {
            step: 'open',
            code: 'os_error',
            params: { errno: 13, os_text: 'Permission denied' },
          }),
          failure('/home/u/b.jpg', { step: null, code: 'cancelled', params: {} }),
          failure('/home/u/c.jpg', {}),
        ]),
      ),
    );
    await screen.findByText('处理结果');
    // The failures first; the row a cancel stopped is none.
    expect(rowTexts('.result-msg')).toEqual([
      '打开文件失败: Permission denied (os error 13)',
      'the words of an older catalog',
      '已取消',
    ]);
    expect(document.querySelector('.result-error')).toHaveAttribute(
      'aria-label',
      'a.jpg: 打开文件失败: Permission denied (os error 13)',
    );
    // The row stopped by a cancel is known by its code: not counted as a failure.
    await waitFor(() => expect(toasts()).toContain('已取消: 成功 0 个, 失败 2 个'));
  });

  it('are hidden while the next batch runs, and come back if it fails as a whole', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    const first = await startBatch(user);
    await act(async () => first.resolve(answer([ok('/home/u/a.jpg', '/home/u/out/a.enc')])));
    await screen.findByText('处理结果');
    const finished = () => document.querySelector('.bottom-section')?.getAttribute('data-finished-batches');
    expect(finished()).toBe('1');

    const second = await startBatch(user);
    expect(screen.queryByText('处理结果')).toBeNull();
    await act(async () => second.reject('无效的参数'));
    expect(screen.getByText('处理结果')).toBeVisible();
    expect(rowTexts('.result-file')).toEqual(['a.jpg']);
    expect(finished()).toBe('2');
  });

  it('say so in a toast when the folder cannot be shown', async () => {
    const user = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    const running = await startBatch(user);
    await act(async () => running.resolve(answer([ok('/home/u/a.jpg', '/home/u/out/a.enc')])));
    const reveal = within(document.querySelector<HTMLElement>('.result-success')!).getByRole('button');

    host.revealItemInDir.mockRejectedValueOnce('no file manager could be started');
    await user.click(reveal);
    expect(host.revealItemInDir).toHaveBeenCalledWith('/home/u/out/a.enc');
    await waitFor(() =>
      expect(toasts()).toContain('打开所在文件夹失败: no file manager could be started'),
    );
    expect(document.querySelector('.ant-message-notice-error')).not.toBeNull();
  });
});

describe('the folder dialog', () => {
  const opensIn = () => host.openFolderDialog.mock.lastCall?.[0];

  it.each<[string, string[], string | null, string | undefined]>([
    ['nowhere in particular with nothing chosen', [], null, undefined],
    ['the first input\'s folder', ['/home/u/Pictures/a.jpg', '/tmp/b.jpg'], null, '/home/u/Pictures'],
    ['the first input\'s folder, Windows style', ['C:\\Users\\u\\a.jpg'], null, 'C:\\Users\\u'],
    ['the root for a file there', ['/a.jpg'], null, '/'],
    ['the last output folder over the inputs\'', ['/home/u/Pictures/a.jpg'], '/mnt/backup', '/mnt/backup'],
  ])('opens in %s', async (_case, files, lastFolder, expected) => {
    const user = await renderPage();
    if (files.length > 0) await pickFiles(user, files);
    if (lastFolder) await pickFolder(user, lastFolder);
    host.openFolderDialog.mockResolvedValueOnce(null);
    await user.click(screen.getByRole('button', { name: '选择' }));
    expect(opensIn()).toEqual(
      expected === undefined ? { title: '选择输出目录' } : { title: '选择输出目录', defaultPath: expected },
    );
  });
});

describe('the strength meter', () => {
  it('has its row before the password is rated, so the confirmation does not move', async () => {
    const user = await renderPage();
    const slot = () => document.querySelector('.form-section .strength-slot');
    const confirmationGroup = () => screen.getByPlaceholderText('请再次输入密码').closest('.form-group');
    expect(slot()).not.toBeNull();
    expect(slot()!.compareDocumentPosition(confirmationGroup()!)).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
    expect(document.querySelector('.strength-meter')).toBeNull();
    await user.click(passwordInput());
    await user.paste('password');
    await waitFor(() => expect(slot()!.querySelector('.strength-meter')).not.toBeNull(), {
      timeout: 20_000,
    });
  });
});
