import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult, ProgressPayload } from './host';
import { keySettling } from './keySettle';
import { fileNameOf, stemOf } from './paths';
import { PRODUCT_WEBSITE } from './settings';
import { deferred, emit, host, listenerCount, resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

const ENCRYPT_FILTERS = [
  { name: '所有文件', extensions: ['*'] },
  { name: '图片', extensions: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'ico'] },
  { name: '视频', extensions: ['mp4', 'avi', 'mov', 'wmv', 'mkv', 'flv'] },
  { name: '音频', extensions: ['mp3', 'wav', 'flac', 'aac', 'ogg', 'wma'] },
];

function renderPage() {
  const user = userEvent.setup({ delay: null });
  const view = render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
  return { user, ...view };
}

type User = ReturnType<typeof userEvent.setup>;

const submitButton = () => screen.getByRole('button', { name: /开始批量|处理中/ });
const folderInput = () => screen.getByPlaceholderText('请选择加密后存储文件夹');
const passwordInput = () => screen.getByPlaceholderText(/请设置密码|请输入解密密码/);
const confirmationInput = () => screen.queryByPlaceholderText('请再次输入密码');
const errorLines = () => document.querySelectorAll('.error-text');

async function pickFiles(user: User, paths: string[] | null) {
  host.openFilesDialog.mockResolvedValueOnce(paths);
  const opener =
    screen.queryByRole('button', { name: /点击选择文件/ }) ??
    screen.getByRole('button', { name: /个文件/ });
  await user.click(opener);
  if (paths) await screen.findByText(`${paths.length} 个文件`);
}

async function pickFolder(user: User, folder: string | null) {
  host.openFolderDialog.mockResolvedValueOnce(folder);
  await user.click(screen.getByRole('button', { name: '选择' }));
  if (folder) await waitFor(() => expect(folderInput()).toHaveValue(folder));
}

/** Files, folder and password filled in, ready to submit. */
async function fillForm(user: User, files = ['/home/u/a.jpg', '/home/u/b.png', '/home/u/c.gif']) {
  await pickFiles(user, files);
  await pickFolder(user, '/home/u/out');
  await user.click(passwordInput());
  await user.paste('secret');
  await user.click(confirmationInput()!);
  await user.paste('secret');
}

function batch(results: Array<[string, boolean, string?]>): BatchResult {
  const fileResults = results.map(([input_path, success, message]) => ({
    input_path,
    output_path: success ? `/home/u/out/${stemOf(fileNameOf(input_path))}.enc` : '',
    success,
    skipped: false,
    message: message ?? (success ? '加密成功' : '打开文件失败: No such file (os error 2)'),
  }));
  return {
    success_count: fileResults.filter((r) => r.success).length,
    fail_count: fileResults.filter((r) => !r.success).length,
    skip_count: 0,
    results: fileResults,
  };
}

/** Runs one encryption batch to its end and waits for the result list. */
async function runBatch(user: User, result: BatchResult) {
  host.batchEncryptFiles.mockResolvedValueOnce(result);
  await user.click(submitButton());
  await screen.findByText('处理结果');
}

const resultRows = (kind: 'success' | 'error') =>
  document.querySelectorAll(`.results-list .result-${kind}`);

beforeEach(() => {
  resetHost();
});

describe('submit checks', () => {
  it('opens the file dialog and flags nothing when no file is selected', async () => {
    const { user } = renderPage();
    await user.click(submitButton());

    expect(host.openFilesDialog).toHaveBeenCalledWith({
      title: '选择要加密的文件',
      filters: ENCRYPT_FILTERS,
    });
    expect(errorLines()).toHaveLength(0);
    expect(host.batchEncryptFiles).not.toHaveBeenCalled();
  });

  it('flags the folder first, then the password, moving the focus to each', async () => {
    const { user } = renderPage();
    await pickFiles(user, ['/a.jpg']);

    await user.click(submitButton());
    expect(errorLines()).toHaveLength(1);
    expect(screen.getByText(/请选择加密后存储文件夹/, { selector: '.error-text' })).toBeVisible();
    expect(folderInput()).toHaveFocus();

    await pickFolder(user, '/out');
    expect(errorLines()).toHaveLength(0);

    await user.click(submitButton());
    expect(errorLines()).toHaveLength(1);
    expect(screen.getByText(/请设置加密密码/)).toBeVisible();
    expect(passwordInput()).toHaveFocus();
    expect(host.batchEncryptFiles).not.toHaveBeenCalled();
  });

  it('clears the password error on any edit, and keeps the errors when files are picked', async () => {
    const { user } = renderPage();
    await pickFiles(user, ['/a.jpg']);
    await user.click(submitButton());
    await pickFolder(user, '/out');
    await user.click(submitButton());
    expect(screen.getByText(/请设置加密密码/)).toBeVisible();

    await pickFiles(user, ['/b.jpg']);
    expect(screen.getByText(/请设置加密密码/)).toBeVisible();

    await user.type(passwordInput(), 'x');
    expect(errorLines()).toHaveLength(0);
  });

  it('sends the password as typed, with the selection and folder, to the mode command', async () => {
    const { user } = renderPage();
    await pickFiles(user, ['C:\\p\\a.jpg', 'C:\\p\\a.jpg']);
    await pickFolder(user, 'D:\\out');
    await user.type(passwordInput(), ' pass 密码 ');
    await user.type(confirmationInput()!, ' pass 密码 ');
    await user.click(submitButton());

    expect(host.batchEncryptFiles).toHaveBeenCalledWith({
      inputPaths: ['C:\\p\\a.jpg', 'C:\\p\\a.jpg'],
      outputDir: 'D:\\out',
      key: ' pass 密码 ',
      conflicts: 'ask',
      format: 'compatible',
    });
    expect(host.batchDecryptFiles).not.toHaveBeenCalled();
  });

  it('waits after a click for keys still on their way, and gives the host every one', async () => {
    // Long enough that the click below comes within it, however slow the machine.
    keySettling.quietMs = 5000;
    try {
      const { user } = renderPage();
      await pickFiles(user, ['/a.jpg']);
      await pickFolder(user, '/out');
      await user.type(confirmationInput()!, 'secret');
      await user.type(passwordInput(), 'secr');
      await user.click(submitButton());
      // The click overtook the last keys: they still reach the field being typed in.
      expect(passwordInput()).toHaveFocus();
      await user.keyboard('et');

      await waitFor(() => expect(host.batchEncryptFiles).toHaveBeenCalledTimes(1), {
        timeout: 20_000,
      });
      expect(host.batchEncryptFiles).toHaveBeenCalledWith(expect.objectContaining({ key: 'secret' }));
      expect(errorLines()).toHaveLength(0);
    } finally {
      keySettling.quietMs = 0;
    }
  });

  it('ignores clicks while a batch runs and shows the busy text', async () => {
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    const { user } = renderPage();
    await fillForm(user);

    await user.click(submitButton());
    expect(submitButton()).toHaveTextContent('处理中...');
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenCalledTimes(1);

    await act(async () => running.resolve(batch([['/a.jpg', true]])));
    expect(submitButton()).toHaveTextContent('开始批量加密');
  });
});

describe('file selection', () => {
  it('replaces the selection and hides the results; a cancelled dialog changes nothing', async () => {
    const { user } = renderPage();
    await fillForm(user, ['/x/one.jpg', '/x/two.jpg']);
    await runBatch(user, batch([['/x/one.jpg', true], ['/x/two.jpg', true]]));

    await pickFiles(user, null);
    expect(screen.getByText('2 个文件')).toBeVisible();
    expect(screen.getByText('处理结果')).toBeVisible();

    await pickFiles(user, ['/y/three.jpg']);
    const list = document.querySelector('.file-list') as HTMLElement;
    expect(within(list).getByText('three.jpg')).toBeVisible();
    expect(within(list).queryByText('one.jpg')).toBeNull();
    expect(screen.queryByText('处理结果')).toBeNull();
  });

  it('removes only the clicked entry of a path listed twice, and the last removal brings the drop zone back', async () => {
    const { user } = renderPage();
    await pickFiles(user, ['/p/same.jpg', '/p/same.jpg']);

    const deleteButtons = () => document.querySelectorAll<HTMLElement>('.delete-btn');
    await user.click(deleteButtons()[1]);
    expect(screen.getByText('1 个文件')).toBeVisible();
    expect(screen.getAllByText('same.jpg')).toHaveLength(1);

    await user.click(deleteButtons()[0]);
    expect(screen.getByRole('button', { name: /点击选择文件/ })).toBeVisible();
  });

  it.each([
    ['C:\\Users\\u\\Pictures\\cat.jpg', 'cat.jpg'],
    ['/home/u/Pictures/dog.png', 'dog.png'],
    ['D:/mixed\\dir/bird.gif', 'bird.gif'],
  ])('shows %s as its last segment in both lists', async (path, name) => {
    const { user } = renderPage();
    await fillForm(user, [path]);
    await runBatch(user, batch([[path, false, '写入文件失败: 拒绝访问']]));

    expect(within(document.querySelector('.file-list') as HTMLElement).getByText(name)).toBeVisible();
    expect(within(document.querySelector('.results-list') as HTMLElement).getByText(name)).toBeVisible();
    expect(screen.queryByText(path)).toBeNull();
  });

  it.each([
    ['encrypt', '选择要加密的文件', ENCRYPT_FILTERS],
    ['decrypt', '选择要解密的文件', [{ name: '加密文件', extensions: ['enc'] }]],
  ])('offers the %s mode filters only, in order', async (mode, title, filters) => {
    const { user } = renderPage();
    if (mode === 'decrypt') await user.click(screen.getByRole('tab', { name: /解密/ }));
    await pickFiles(user, null);
    expect(host.openFilesDialog).toHaveBeenLastCalledWith({ title, filters });
  });

  it('opens the folder dialog with its title', async () => {
    const { user } = renderPage();
    await pickFolder(user, null);
    expect(host.openFolderDialog).toHaveBeenCalledWith({ title: '选择输出目录' });
    expect(folderInput()).toHaveValue('');
  });
});

describe('password field', () => {
  it('keeps at most 32 UTF-16 code units of a pasted text', async () => {
    const { user } = renderPage();
    await user.click(passwordInput());
    await user.paste('0123456789'.repeat(4));
    expect(passwordInput()).toHaveValue('01234567890123456789012345678901');
  });
});

describe('password confirmation', () => {
  const mismatchLine = () => screen.queryByText(/两次输入的密码不一致/, { selector: '.error-text' });

  /** Files, folder and both password fields filled in. */
  async function fillPasswords(user: User, password: string, confirmation: string) {
    await pickFiles(user, ['/home/u/a.jpg']);
    await pickFolder(user, '/home/u/out');
    if (password !== '') await user.type(passwordInput(), password);
    if (confirmation !== '') await user.type(confirmationInput()!, confirmation);
  }

  it.each([
    ['a typo', 'secret', 'secreT'],
    ['an empty confirmation', 'secret', ''],
    ['a longer confirmation', 'secret', 'secret '],
  ])('flags %s on submit, focuses the confirmation and starts nothing', async (_case, password, confirmation) => {
    const { user } = renderPage();
    await fillPasswords(user, password, confirmation);
    expect(confirmationInput()).toHaveAttribute('type', 'password');
    expect(confirmationInput()).toHaveAttribute('maxlength', '32');

    await user.click(submitButton());
    expect(errorLines()).toHaveLength(1);
    expect(mismatchLine()).toBeVisible();
    expect(confirmationInput()).toHaveFocus();
    expect(confirmationInput()!.closest('.input-field')).toHaveClass('input-error');
    expect(host.batchEncryptFiles).not.toHaveBeenCalled();
  });

  it('asks for the password first when it is empty', async () => {
    const { user } = renderPage();
    await fillPasswords(user, '', 'secret');
    await user.click(submitButton());
    expect(screen.getByText(/请设置加密密码/)).toBeVisible();
    expect(mismatchLine()).toBeNull();
  });

  it.each<[string, (user: User) => Promise<void>]>([
    ['the password is edited', (user) => user.type(passwordInput(), 'x')],
    ['the confirmation is edited', (user) => user.type(confirmationInput()!, '{Backspace}')],
    ['the mode is switched', (user) => user.click(screen.getByRole('tab', { name: /解密/ }))],
  ])('clears the mismatch when %s', async (_case, edit) => {
    const { user } = renderPage();
    await fillPasswords(user, 'secret', 'secreT');
    await user.click(submitButton());
    expect(mismatchLine()).toBeVisible();

    await edit(user);
    expect(mismatchLine()).toBeNull();
    expect(errorLines()).toHaveLength(0);
  });

  it('is absent in decrypt mode, and a mismatch there does not hold up the batch', async () => {
    host.batchDecryptFiles.mockResolvedValueOnce(batch([['/x.enc', true]]));
    const { user } = renderPage();
    await user.type(confirmationInput()!, 'other');
    await user.click(screen.getByRole('tab', { name: /解密/ }));
    expect(confirmationInput()).toBeNull();
    expect(screen.queryByText('确认密码')).toBeNull();

    await pickFiles(user, ['/x.enc']);
    await pickFolder(user, '/out');
    await user.type(passwordInput(), 'k');
    await user.click(submitButton());
    expect(host.batchDecryptFiles).toHaveBeenCalledWith({
      inputPaths: ['/x.enc'],
      outputDir: '/out',
      key: 'k',
      conflicts: 'ask',
    });
  });

  it('starts the batch with the password when the two match', async () => {
    const { user } = renderPage();
    await fillPasswords(user, 'p 密码 😀', 'p 密码 😀');
    expect(screen.getByText('确认密码')).toBeVisible();
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenCalledWith(
      expect.objectContaining({ key: 'p 密码 😀' }),
    );
  });
});

describe('Enter in a password field', () => {
  it.each<[string, () => HTMLElement]>([
    ['password', () => passwordInput()],
    ['confirmation', () => confirmationInput()!],
  ])('in the %s field submits as the button does', async (_field, field) => {
    const { user } = renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    await user.click(field());
    await user.keyboard('{Enter}');
    expect(host.batchEncryptFiles).toHaveBeenCalledTimes(1);
    expect(host.batchEncryptFiles).toHaveBeenCalledWith(expect.objectContaining({ key: 'secret' }));
    expect(submitButton()).toHaveTextContent('处理中...');

    // While busy it starts nothing more.
    await user.keyboard('{Enter}');
    expect(host.batchEncryptFiles).toHaveBeenCalledTimes(1);
  });

  it('runs the same checks as the button', async () => {
    const { user } = renderPage();
    await pickFiles(user, ['/a.jpg']);
    await pickFolder(user, '/out');
    await user.type(passwordInput(), 'secret{Enter}');
    expect(screen.getByText(/两次输入的密码不一致/)).toBeVisible();
    expect(confirmationInput()).toHaveFocus();
    expect(host.batchEncryptFiles).not.toHaveBeenCalled();
  });
});

describe('progress', () => {
  const progressText = () => document.querySelector('.progress-section')?.textContent ?? null;
  const bar = () => screen.getByRole('progressbar');

  it('follows the events of a batch and goes away when the command answers', async () => {
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    const { user } = renderPage();
    await fillForm(user);
    await user.click(submitButton());
    expect(progressText()).toBeNull();

    const steps: Array<[ProgressPayload, string, number]> = [
      [{ current: 0, total: 3, file_name: '准备中...', status: 'starting' }, '0 / 3准备中...', 0],
      [{ current: 1, total: 3, file_name: 'a.jpg', status: 'processing' }, '1 / 3a.jpg', 33],
      [{ current: 2, total: 3, file_name: 'b.png', status: 'processing' }, '2 / 3b.png', 67],
      [{ current: 3, total: 3, file_name: 'c.gif', status: 'processing' }, '3 / 3c.gif', 100],
    ];
    for (const [payload, text, percent] of steps) {
      act(() => emit('encrypt-progress', payload));
      expect(progressText()).toBe(text);
      expect(bar()).toHaveAttribute('aria-valuenow', String(percent));
    }

    await act(async () => running.resolve(batch([['/a.jpg', true]])));
    expect(progressText()).toBeNull();
    expect(screen.getByText('处理结果')).toBeVisible();
  });

  it('shows events of the other mode too', async () => {
    renderPage();
    await waitFor(() => expect(listenerCount()).toBe(2));
    act(() => emit('decrypt-progress', { current: 1, total: 2, file_name: 'x.enc', status: 'processing' }));
    expect(progressText()).toBe('1 / 2x.enc');
    expect(bar()).toHaveAttribute('aria-valuenow', '50');
  });

  it('listens to both events while mounted and to none after', async () => {
    const { unmount } = renderPage();
    await waitFor(() => expect(listenerCount()).toBe(2));
    const events = host.listen.mock.calls.map(([event]) => event);
    expect(new Set(events)).toEqual(new Set(['encrypt-progress', 'decrypt-progress']));

    unmount();
    await waitFor(() => expect(listenerCount()).toBe(0));
  });
});

describe('results and toasts', () => {
  it('warns about failures and shows green and red rows', async () => {
    const { user } = renderPage();
    await fillForm(user);
    const reason = '解密失败: Invalid ciphertext length';
    await runBatch(
      user,
      batch([
        ['/home/u/a.jpg', true],
        ['/home/u/b.png', false, reason],
        ['/home/u/c.gif', true],
      ]),
    );

    expect(await screen.findByText('完成: 成功 2 个, 失败 1 个')).toBeInTheDocument();
    expect(document.querySelector('.ant-message-notice-warning')).not.toBeNull();

    expect(resultRows('success')).toHaveLength(2);
    expect(resultRows('error')).toHaveLength(1);
    const red = resultRows('error')[0] as HTMLElement;
    expect(within(red).getByText(reason)).toHaveClass('result-msg', 'error');
    expect(within(red).queryByRole('button')).toBeNull();

    const green = resultRows('success')[0] as HTMLElement;
    expect(within(green).getByText('成功')).toHaveClass('result-msg', 'success');
    const reveal = within(green).getByRole('button');
    await user.hover(reveal);
    expect(await screen.findByText('打开所在文件夹')).toBeInTheDocument();
    await user.click(reveal);
    expect(host.revealItemInDir).toHaveBeenCalledWith('/home/u/out/a.enc');

    const header = document.querySelector('.results-header') as HTMLElement;
    expect(header).toHaveTextContent('处理结果');
    expect(header).toHaveTextContent(/2.*1/);
  });

  it('shows the success toast when nothing failed', async () => {
    const { user } = renderPage();
    await fillForm(user);
    await runBatch(user, batch([['/a.jpg', true], ['/b.jpg', true], ['/c.jpg', true]]));

    expect(await screen.findByText('全部成功: 3 个文件')).toBeInTheDocument();
    expect(document.querySelector('.ant-message-notice-success')).not.toBeNull();
    expect(resultRows('success')).toHaveLength(3);
  });

  it('shows no reveal button for a success without an output path', async () => {
    const { user } = renderPage();
    await fillForm(user);
    const result = batch([['/a.jpg', true]]);
    result.results[0].output_path = '';
    await runBatch(user, result);
    expect(within(resultRows('success')[0] as HTMLElement).queryByRole('button')).toBeNull();
  });

  it('names an output that was numbered to keep an earlier one', async () => {
    const { user } = renderPage();
    await fillForm(user, ['/p/cat.jpg', '/p/cat.png', '/q/cat.gif', 'C:\\r\\.profile']);
    const result = batch([
      ['/p/cat.jpg', true],
      ['/p/cat.png', true],
      ['/q/cat.gif', false, '打开文件失败: No such file (os error 2)'],
      ['C:\\r\\.profile', true],
    ]);
    result.results[1].output_path = '/home/u/out/cat (1).enc';
    result.results[2].output_path = '/home/u/out/cat (2).enc';
    result.results[3].output_path = 'D:\\out\\.profile.enc';
    await runBatch(user, result);

    const names = [...document.querySelectorAll('.results-list .result-file')].map(
      (row) => row.textContent,
    );
    // The failed row first, then the others in the batch's order.
    expect(names).toEqual(['cat.gif', 'cat.jpg', 'cat.png → cat (1).enc', '.profile']);
  });

  it('reports a failed command in a toast and keeps the earlier results', async () => {
    const { user } = renderPage();
    await fillForm(user);
    await runBatch(user, batch([['/home/u/a.jpg', true]]));

    host.batchEncryptFiles.mockRejectedValueOnce('无效的参数');
    await user.click(submitButton());

    expect(await screen.findByText('错误: 无效的参数')).toBeInTheDocument();
    expect(document.querySelector('.ant-message-notice-error')).not.toBeNull();
    expect(resultRows('success')).toHaveLength(1);
    expect(submitButton()).toHaveTextContent('开始批量加密');
  });
});

describe('mode switch', () => {
  it('empties the files, results and errors but keeps the folder and the password', async () => {
    const { user } = renderPage();
    await fillForm(user);
    await runBatch(user, batch([['/a.jpg', true]]));
    await user.clear(passwordInput());
    await user.click(submitButton());
    expect(errorLines()).toHaveLength(1);
    await user.type(passwordInput(), 'kept');

    await user.click(screen.getByRole('tab', { name: /解密/ }));

    expect(screen.getByRole('button', { name: /点击选择文件/ })).toBeVisible();
    expect(screen.queryByText('处理结果')).toBeNull();
    expect(folderInput()).toHaveValue('/home/u/out');
    expect(screen.getByPlaceholderText('请输入解密密码')).toHaveValue('kept');
    expect(screen.getByText('文件数据解密')).toBeVisible();
    expect(submitButton()).toHaveTextContent('开始批量解密');
  });

  it('runs the decryption command and names its own password error in decrypt mode', async () => {
    host.batchDecryptFiles.mockResolvedValueOnce(batch([['/x.enc', true]]));
    const { user } = renderPage();
    await user.click(screen.getByRole('tab', { name: /解密/ }));
    await pickFiles(user, ['/x.enc']);
    await pickFolder(user, '/out');

    await user.click(submitButton());
    expect(screen.getByText(/请输入解密密码/, { selector: '.error-text' })).toBeVisible();

    await user.type(passwordInput(), 'k');
    await user.click(submitButton());
    expect(host.batchDecryptFiles).toHaveBeenCalledWith({
      inputPaths: ['/x.enc'],
      outputDir: '/out',
      key: 'k',
      conflicts: 'ask',
    });
    expect(host.batchEncryptFiles).not.toHaveBeenCalled();
  });
});

describe('title bar and banner', () => {
  it.each([
    [true, 'unmaximizeWindow'],
    [false, 'maximizeWindow'],
  ] as const)('when maximised is %s, the maximise button calls %s', async (maximised, expected) => {
    host.isMaximized.mockResolvedValue(maximised);
    const { user } = renderPage();
    const buttons = document.querySelectorAll<HTMLElement>('.titlebar-btn');
    await user.click(buttons[3]);
    await waitFor(() => expect(host[expected]).toHaveBeenCalledTimes(1));
    const other = expected === 'maximizeWindow' ? 'unmaximizeWindow' : 'maximizeWindow';
    expect(host[other]).not.toHaveBeenCalled();
  });

  it('minimises and closes the window from its buttons', async () => {
    const { user } = renderPage();
    const buttons = document.querySelectorAll<HTMLElement>('.titlebar-btn');
    await user.click(buttons[2]);
    expect(host.minimizeWindow).toHaveBeenCalledTimes(1);
    expect(buttons[4]).toHaveClass('close');
    await user.click(buttons[4]);
    expect(host.closeWindow).toHaveBeenCalledTimes(1);
  });

  it('marks the bar and its left group, the mark and title included, as drag regions', () => {
    renderPage();
    const marked = [...document.querySelectorAll('[data-sealdrop-drag-region]')];
    expect(marked.map((element) => element.classList[element.classList.length - 1])).toEqual([
      'titlebar',
      'titlebar-left',
      'titlebar-icon',
      'titlebar-title',
    ]);
  });

  it('opens the product website from the banner', async () => {
    const { user } = renderPage();
    const [banner] = screen.getAllByAltText('image1');
    await user.click(banner);
    expect(host.openUrl).toHaveBeenCalledWith(PRODUCT_WEBSITE);
    expect(PRODUCT_WEBSITE).toMatch(/^https:\/\//);
  });
});
