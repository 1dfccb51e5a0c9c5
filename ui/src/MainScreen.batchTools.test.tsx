// The byte line, the cancel button, dropped files, files a launch hands over and the
// password hints.
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult, DropPayload, OpenedFiles } from './host';
import { TYPING_BURST_MS } from './form/useForm';
import { fileNameOf, stemOf } from './paths';
import { deferred, emit, host, listenerCount, resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

type User = ReturnType<typeof userEvent.setup>;

const MB = 1024 * 1024;
const GB = 1024 * MB;

async function renderPage() {
  const user = userEvent.setup({ delay: null });
  const view = render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
  // Every subscription is in place before a test emits anything.
  await waitFor(() => expect(listenerCount(['drag-enter', 'drag-leave', 'drag-drop'])).toBe(3));
  await waitFor(() => expect(listenerCount(['encrypt-bytes', 'decrypt-bytes'])).toBe(2));
  return { user, ...view };
}

const submitButton = () => screen.getByRole('button', { name: /开始批量|处理中/ });
// Found by class: the loading icon and its leave animation add to the accessible name.
const cancelButton = () => document.querySelector<HTMLButtonElement>('button.cancel-btn');
const passwordInput = () => screen.getByPlaceholderText(/请设置密码|请输入解密密码/);
const confirmationInput = () => screen.getByPlaceholderText('请再次输入密码');
const bytesLine = () => document.querySelector('.bytes-line')?.textContent ?? null;
const resultRows = (kind: 'success' | 'error') =>
  document.querySelectorAll(`.results-list .result-${kind}`);
const fileNames = () =>
  [...document.querySelectorAll('.file-list .file-name')].map((item) => item.textContent);
const warningToasts = () =>
  [...document.querySelectorAll('.ant-message-notice-warning')].map((item) => item.textContent);

async function pickFiles(user: User, paths: string[]) {
  host.openFilesDialog.mockResolvedValueOnce(paths);
  await user.click(screen.getByRole('button', { name: /点击选择文件|个文件/ }));
  await screen.findByText(`${paths.length} 个文件`);
}

async function fillForm(user: User, files = ['/home/u/a.jpg', '/home/u/b.png', '/home/u/c.gif']) {
  await pickFiles(user, files);
  host.openFolderDialog.mockResolvedValueOnce('/home/u/out');
  await user.click(screen.getByRole('button', { name: '选择' }));
  await waitFor(() => expect(screen.getByDisplayValue('/home/u/out')).toBeInTheDocument());
  await user.click(passwordInput());
  await user.paste('secret');
  await user.click(confirmationInput());
  await user.paste('secret');
}

/** Starts an encryption batch that runs until the test settles it. */
async function startBatch(user: User) {
  const running = deferred<BatchResult>();
  host.batchEncryptFiles.mockReturnValueOnce(running.promise);
  await user.click(submitButton());
  expect(submitButton()).toHaveTextContent('处理中...');
  return running;
}

function batch(results: Array<[string, boolean, string?]>): BatchResult {
  const fileResults = results.map(([input_path, success, message]) => ({
    input_path,
    output_path: `/home/u/out/${stemOf(fileNameOf(input_path))}.enc`,
    success,
    skipped: false,
    message: message ?? (success ? '加密成功' : '读取文件失败'),
  }));
  return {
    success_count: fileResults.filter((r) => r.success).length,
    fail_count: fileResults.filter((r) => !r.success).length,
    skip_count: 0,
    results: fileResults,
  };
}

beforeEach(() => {
  resetHost();
});

describe('byte line', () => {
  it('shows bytes, speed and time left under the unchanged text row, and resets with the batch', async () => {
    let clock = 10_000;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    const { user } = await renderPage();
    await fillForm(user);
    const running = await startBatch(user);

    const textRow = () => document.querySelector('.progress-section > :first-child')?.textContent;
    act(() => emit('encrypt-progress', { current: 1, total: 3, file_name: 'a.jpg', status: 'processing' }));
    expect(bytesLine()).toBeNull();

    const bar = () => screen.getByRole('progressbar');
    expect(bar()).toHaveAttribute('aria-valuenow', '33');

    // The text row keeps following the files; the bar follows the bytes, rounded down.
    const steps: Array<[number, number, string, number]> = [
      [50, 0, '0 B / 4.0 GB', 0],
      // Within the first second: a speed, no time left yet.
      [900, 100 * MB, '100.0 MB / 4.0 GB · 117.6 MB/s', 2],
      [2000, 500 * MB, '500.0 MB / 4.0 GB · 256.4 MB/s · 剩余 15 秒', 12],
      [3000, 1.2 * GB, '1.2 GB / 4.0 GB · 416.5 MB/s · 剩余 7 秒', 30],
      // Only the last three seconds count: from 500 MB at 2 s to 1928.8 MB at 5 s.
      [5000, 1.2 * GB + 700 * MB, '1.9 GB / 4.0 GB · 476.3 MB/s · 剩余 5 秒', 47],
      [5500, 4 * GB - 1, '4.0 GB / 4.0 GB · 1.0 GB/s · 剩余 1 秒', 99],
    ];
    for (const [at, done, line, percent] of steps) {
      clock = 10_000 + at;
      act(() => emit('encrypt-bytes', { done_bytes: done, total_bytes: 4 * GB }));
      expect(bytesLine()).toBe(line);
      expect(textRow()).toBe('1 / 3a.jpg');
      expect(bar()).toHaveAttribute('aria-valuenow', String(percent));
    }
    // A later file event does not take the bar back to the file count.
    act(() => emit('encrypt-progress', { current: 3, total: 3, file_name: 'c.gif', status: 'processing' }));
    expect(textRow()).toBe('3 / 3c.gif');
    expect(bar()).toHaveAttribute('aria-valuenow', '99');

    await act(async () => running.resolve(batch([['/home/u/a.jpg', true]])));
    expect(bytesLine()).toBeNull();

    // Counts arriving between batches are not shown; a new batch starts from nothing.
    act(() => emit('encrypt-bytes', { done_bytes: MB, total_bytes: 4 * MB }));
    act(() => emit('encrypt-progress', { current: 0, total: 3, file_name: '准备中...', status: 'starting' }));
    expect(bytesLine()).toBeNull();
    await startBatch(user);
    act(() => emit('decrypt-progress', { current: 1, total: 3, file_name: 'a.jpg', status: 'processing' }));
    expect(bytesLine()).toBeNull();
    act(() => emit('decrypt-bytes', { done_bytes: 2 * MB, total_bytes: 4 * MB }));
    expect(bytesLine()).toBe('2.0 MB / 4.0 MB');
  });
});

describe('cancel', () => {
  it('appears only while busy, calls the host once while in flight, and goes with the cancelled batch', async () => {
    const { user } = await renderPage();
    await fillForm(user);
    expect(cancelButton()).toBeNull();

    const running = await startBatch(user);
    expect(cancelButton()).toHaveTextContent(/^取消$/);
    const cancelCall = deferred<number>();
    host.cancelBatches.mockReturnValueOnce(cancelCall.promise);
    await user.click(cancelButton()!);
    expect(host.cancelBatches).toHaveBeenCalledTimes(1);
    expect(host.cancelBatches).toHaveBeenCalledWith();

    const inFlight = cancelButton()!;
    expect(inFlight).toHaveClass('ant-btn-loading');
    await user.click(inFlight);
    expect(host.cancelBatches).toHaveBeenCalledTimes(1);
    await act(async () => cancelCall.resolve(1));
    expect(cancelButton()).not.toHaveClass('ant-btn-loading');
    expect(cancelButton()).toBeEnabled();

    await act(async () =>
      running.resolve(
        batch([
          ['/home/u/a.jpg', true],
          ['/home/u/b.png', false, '已取消'],
          ['/home/u/c.gif', false, '已取消'],
        ]),
      ),
    );
    // No inert "取消" stays behind, even under the pointer that clicked it.
    expect(cancelButton()).toBeNull();
    expect(submitButton()).toHaveTextContent('开始批量加密');
    expect(resultRows('success')).toHaveLength(1);
    expect(resultRows('error')).toHaveLength(2);
    for (const row of resultRows('error')) {
      expect(within(row as HTMLElement).getByText('已取消')).toBeVisible();
    }
    expect(await screen.findByText('已取消: 成功 1 个')).toBeInTheDocument();
    expect(screen.queryByText(/完成/)).toBeNull();
  });

  describe('a click where "取消" was, once the batch has ended under the pointer', () => {
    // The slot "取消" sits in, right of the submit button, as the window lays it out.
    const slot = { left: 300, top: 500, right: 388, bottom: 544 };
    const onCancel = { clientX: 340, clientY: 520 };
    const onSubmitOnly = { clientX: 100, clientY: 520 };

    async function endBatchUnderPointer() {
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
        this: HTMLElement,
      ) {
        return this.classList.contains('cancel-slot')
          ? DOMRect.fromRect({ x: slot.left, y: slot.top, width: 88, height: 44 })
          : DOMRect.fromRect({ x: 0, y: 0, width: 0, height: 0 });
      });
      const { user } = await renderPage();
      await fillForm(user);
      const running = await startBatch(user);
      await user.pointer({ target: cancelButton()!.parentElement!, coords: onCancel });
      await act(async () => running.resolve(batch([['/home/u/a.jpg', true]])));
      expect(cancelButton()).toBeNull();
      return user;
    }
    const clickSubmitAt = (user: User, coords: { clientX: number; clientY: number }) =>
      user.pointer([
        { target: submitButton(), coords },
        { keys: '[MouseLeft]', target: submitButton(), coords },
      ]);

    it('starts nothing while the pointer stays there', async () => {
      const user = await endBatchUnderPointer();
      await clickSubmitAt(user, onCancel);
      await clickSubmitAt(user, { clientX: 387, clientY: 543 });
      expect(host.batchEncryptFiles).toHaveBeenCalledTimes(1);
      expect(host.cancelBatches).not.toHaveBeenCalled();
    });

    it.each([
      ['the pointer moves off that place', (user: User) => user.pointer({ target: submitButton(), coords: onSubmitOnly })],
      [
        'the pointer leaves the row',
        async (user: User) => {
          await user.pointer({ target: submitButton(), coords: onCancel });
          await user.pointer({ target: document.body, coords: { clientX: 340, clientY: 700 } });
        },
      ],
    ])('starts a batch again once %s', async (_case, move) => {
      const user = await endBatchUnderPointer();
      await move(user);
      await clickSubmitAt(user, onCancel);
      expect(host.batchEncryptFiles).toHaveBeenCalledTimes(2);
    });

    it('does not hold back a click elsewhere on the submit button', async () => {
      const user = await endBatchUnderPointer();
      await clickSubmitAt(user, onSubmitOnly);
      expect(host.batchEncryptFiles).toHaveBeenCalledTimes(2);
    });
  });

  it('goes at once when the batch ends with the pointer elsewhere', async () => {
    const { user } = await renderPage();
    await fillForm(user);
    const running = await startBatch(user);
    await user.hover(cancelButton()!);
    await user.hover(submitButton());
    await act(async () => running.resolve(batch([['/home/u/a.jpg', true]])));
    expect(cancelButton()).toBeNull();
  });

  it('says nothing when the cancel call fails', async () => {
    const { user } = await renderPage();
    await fillForm(user);
    await startBatch(user);
    host.cancelBatches.mockRejectedValueOnce('Command cancel_batches not found');
    await user.click(cancelButton()!);

    await waitFor(() => expect(cancelButton()).not.toHaveClass('ant-btn-loading'));
    expect(document.querySelector('.ant-message-notice')).toBeNull();
    expect(submitButton()).toHaveTextContent('处理中...');
  });
});

describe('dropped files', () => {
  const drop = (payload: DropPayload) => act(() => emit('drag-drop', payload));
  const toDecrypt = (user: User) => user.click(screen.getByRole('tab', { name: /解密/ }));

  it('replace the selection and clear the results, as the dialog does', async () => {
    const { user } = await renderPage();
    await fillForm(user, ['/home/u/old.jpg']);
    host.batchEncryptFiles.mockResolvedValueOnce(batch([['/home/u/old.jpg', true]]));
    await user.click(submitButton());
    await screen.findByText('处理结果');

    drop({ paths: ['/d/a.jpg', '/d/notes.txt'], folders: [] });
    expect(screen.getByText('2 个文件')).toBeVisible();
    expect(fileNames()).toEqual(['a.jpg', 'notes.txt']);
    expect(screen.queryByText('处理结果')).toBeNull();

    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenLastCalledWith(
      expect.objectContaining({ inputPaths: ['/d/a.jpg', '/d/notes.txt'] }),
    );
  });

  it('take only .enc files in decrypt mode', async () => {
    const { user } = await renderPage();
    await toDecrypt(user);
    drop({ paths: ['/d/a.enc', '/d/b.jpg', '/d/C.ENC', '/d/enc'], folders: [] });
    expect(fileNames()).toEqual(['a.enc', 'C.ENC']);
    expect(warningToasts()).toEqual([]);
  });

  it.each<[string, 'encrypt' | 'decrypt', DropPayload, string | null]>([
    ['no .enc file (decrypt)', 'decrypt', { paths: ['/d/a.jpg'], folders: [] }, '请拖入 .enc 文件'],
    ['nothing (decrypt)', 'decrypt', { paths: [], folders: [] }, '请拖入 .enc 文件'],
    ['nothing (encrypt)', 'encrypt', { paths: [], folders: [] }, null],
  ])('holding %s keep the selection', async (_case, mode, payload, warning) => {
    const { user } = await renderPage();
    if (mode === 'decrypt') await toDecrypt(user);
    const kept = mode === 'decrypt' ? '/k/kept.enc' : '/k/kept.jpg';
    await pickFiles(user, [kept]);

    drop(payload);
    expect(fileNames()).toEqual([kept.split('/').pop()]);
    if (warning) expect(await screen.findByText(warning)).toBeInTheDocument();
    expect(warningToasts()).toEqual(warning ? [warning] : []);
  });

  it('are ignored while a batch runs', async () => {
    const { user } = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    await startBatch(user);
    drop({ paths: ['/d/other.jpg'], folders: ['/d/photos'] });
    expect(fileNames()).toEqual(['a.jpg']);
    expect(warningToasts()).toEqual([]);
  });

  it('light the drop zone and the file list while dragged over the window', async () => {
    const { user } = await renderPage();
    const dropZone = () => screen.getByRole('button', { name: /点击选择文件/ });
    const fileList = () => document.querySelector('.file-list') as HTMLElement;

    act(() => emit('drag-enter', null));
    expect(dropZone()).toHaveClass('drag-active');
    act(() => emit('drag-leave', null));
    expect(dropZone()).not.toHaveClass('drag-active');

    act(() => emit('drag-enter', null));
    drop({ paths: ['/d/a.jpg'], folders: [] });
    expect(fileList()).not.toHaveClass('drag-active');
    act(() => emit('drag-enter', null));
    expect(fileList()).toHaveClass('drag-active');
    act(() => emit('drag-leave', null));
    expect(fileList()).not.toHaveClass('drag-active');

    // A drop would be ignored while busy, so nothing lights up.
    await fillForm(user, ['/home/u/a.jpg']);
    await startBatch(user);
    act(() => emit('drag-enter', null));
    expect(fileList()).not.toHaveClass('drag-active');
  });
});

describe('files a launch hands over', () => {
  const launch = (opened: OpenedFiles) => act(() => emit('files-opened', opened));
  const selectedTab = () =>
    screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')
      ?.textContent;

  it('show the command line\'s files once the page listens, in the mode their names pick', async () => {
    host.takeOpenedFiles.mockResolvedValueOnce([
      { paths: ['/d/a.enc', '/d/猫 b.ENC'], folders: [], missing: 2 },
    ]);
    await renderPage();
    await waitFor(() => expect(fileNames()).toEqual(['a.enc', '猫 b.ENC']));
    expect(selectedTab()).toMatch(/解密/);
    expect(await screen.findByText('2 个文件不存在，已忽略')).toBeInTheDocument();
    // Asked only with the listener in place, or a launch in between would be lost.
    const listened = host.listenOpened.mock.invocationCallOrder[0];
    expect(host.takeOpenedFiles.mock.invocationCallOrder[0]).toBeGreaterThan(listened);
    expect(host.takeOpenedFiles).toHaveBeenCalledTimes(2); // strict mode mounts twice
  });

  it.each<[string, OpenedFiles, string[], RegExp, string[]]>([
    ['all containers', { paths: ['/d/a.enc', '/d/b.Enc'], folders: [], missing: 0 }, ['a.enc', 'b.Enc'], /解密/, []],
    ['a mix', { paths: ['/d/a.enc', '/d/b.jpg'], folders: [], missing: 0 }, ['a.enc', 'b.jpg'], /加密/, []],
    ['some missing', { paths: ['/d/b.jpg'], folders: [], missing: 1 }, ['b.jpg'], /加密/, ['1 个文件不存在，已忽略']],
    ['a folder and a container', { paths: ['/d/a.enc'], folders: ['/d/photos'], missing: 0 }, ['photos', 'a.enc'], /解密/, []],
    ['a folder and another file', { paths: ['/d/a.jpg'], folders: ['/d/photos'], missing: 0 }, ['photos', 'a.jpg'], /加密/, []],
    ['only missing ones', { paths: [], folders: [], missing: 3 }, ['kept.enc'], /解密/, ['3 个文件不存在，已忽略']],
  ])('from a later launch, holding %s, replace the selection as the dialog would', async (_case, opened, shown, tab, warnings) => {
    const { user } = await renderPage();
    await user.click(screen.getByRole('tab', { name: /解密/ }));
    await pickFiles(user, ['/k/kept.enc']);

    launch(opened);
    expect(fileNames()).toEqual(shown);
    expect(selectedTab()).toMatch(tab);
    for (const warning of warnings) expect(await screen.findByText(warning)).toBeInTheDocument();
    expect(warningToasts()).toEqual(warnings);
  });

  it('switching mode clears the results, as a mode switch does', async () => {
    const { user } = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    host.batchEncryptFiles.mockResolvedValueOnce(batch([['/home/u/a.jpg', true]]));
    await user.click(submitButton());
    await screen.findByText('处理结果');

    launch({ paths: ['/home/u/out/a.enc'], folders: [], missing: 0 });
    expect(selectedTab()).toMatch(/解密/);
    expect(fileNames()).toEqual(['a.enc']);
    expect(screen.queryByText('处理结果')).toBeNull();
  });

  it('are refused while a batch runs, leaving it and its results alone', async () => {
    const { user } = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);
    const running = await startBatch(user);

    launch({ paths: ['/d/b.enc'], folders: [], missing: 0 });
    expect(await screen.findByText('正在处理，请稍后再试')).toBeInTheDocument();
    expect(fileNames()).toEqual(['a.jpg']);
    expect(selectedTab()).toMatch(/加密/);

    await act(async () => running.resolve(batch([['/home/u/a.jpg', true]])));
    expect(await screen.findByText('处理结果')).toBeInTheDocument();
    expect(resultRows('success')).toHaveLength(1);
    expect(fileNames()).toEqual(['a.jpg']);
  });
});

describe('password hints', () => {
  const strengthLabel = () => document.querySelector('.strength-label')?.textContent ?? null;
  const tooLong = () => screen.queryByText(/密码超过 32 字节，只有前 32 字节参与生成密钥/);

  async function typePassword(user: User, text: string) {
    await user.clear(passwordInput());
    await user.click(passwordInput());
    await user.paste(text);
    // The typist pauses: the form hears the text that the field already shows.
    await act(() => new Promise((resume) => setTimeout(resume, TYPING_BURST_MS + 10)));
  }

  it('rates the password once the estimator has loaded, and clears with the field', async () => {
    const { user } = await renderPage();
    expect(document.querySelector('.strength-meter')).toBeNull();

    await typePassword(user, 'password');
    await waitFor(() => expect(strengthLabel()).toBe('很弱'), { timeout: 20_000 });
    const fill = document.querySelector('.strength-fill') as HTMLElement;
    expect(fill.style.width).toBe('20%');

    await typePassword(user, 'kT9#vQ2!mZ7@pL4$xW');
    await waitFor(() => expect(strengthLabel()).toBe('很强'));
    expect((document.querySelector('.strength-fill') as HTMLElement).style.width).toBe('100%');

    await user.clear(passwordInput());
    expect(document.querySelector('.strength-meter')).toBeNull();
  });

  it('rates only the characters within the first 32 UTF-8 bytes, which form the key', async () => {
    const { user } = await renderPage();
    // Strong as a whole, but its key is 32 repeated ones.
    await typePassword(user, '1'.repeat(32) + 'kT9#vQ2!');
    await waitFor(() => expect(strengthLabel()).toBe('很弱'), { timeout: 20_000 });

    await typePassword(user, 'kT9#vQ2!mZ7@pL4$xW');
    await waitFor(() => expect(strengthLabel()).toBe('很强'));
    // Bytes 31 to 33 hold 密: the key gets only part of it, and it is not rated.
    await typePassword(user, '1'.repeat(30) + '密kT9#');
    await waitFor(() => expect(strengthLabel()).toBe('很弱'));
  });

  it('warns above 32 UTF-8 bytes only, and does not block the submit', async () => {
    const { user } = await renderPage();
    await fillForm(user, ['/home/u/a.jpg']);

    await typePassword(user, '密'.repeat(10) + 'ab'); // 32 bytes
    expect(tooLong()).toBeNull();
    await typePassword(user, '密'.repeat(11)); // 33 bytes
    expect(tooLong()).toBeVisible();

    await user.clear(confirmationInput());
    await user.click(confirmationInput());
    await user.paste('密'.repeat(11));
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenCalledWith(
      expect.objectContaining({ key: '密'.repeat(11) }),
    );
  });

  it('never shows in decrypt mode', async () => {
    const { user } = await renderPage();
    await typePassword(user, '密'.repeat(11));
    await waitFor(() => expect(strengthLabel()).not.toBeNull(), { timeout: 20_000 });
    expect(tooLong()).toBeVisible();

    await user.click(screen.getByRole('tab', { name: /解密/ }));
    expect(passwordInput()).toHaveValue('密'.repeat(11));
    expect(document.querySelector('.strength-meter')).toBeNull();
    expect(tooLong()).toBeNull();
  });
});
