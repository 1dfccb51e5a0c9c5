// Whole folders on the page: choosing them, their summaries, the batch that walks them,
// its scan stage and its results.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult, FileResult, FolderSummary } from './host';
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
  await waitFor(() => expect(listenerCount(['drag-enter', 'drag-leave', 'drag-drop'])).toBe(3));
  await waitFor(() => expect(listenerCount(['encrypt-stage', 'decrypt-stage'])).toBe(2));
  await waitFor(() => expect(listenerCount(['files-opened'])).toBe(1));
  return user;
}

const submitButton = () => screen.getByRole('button', { name: /开始批量|处理中/ });
const cancelButton = () => document.querySelector<HTMLButtonElement>('button.cancel-btn');
const itemTexts = () =>
  [...document.querySelectorAll('.file-list .file-name')].map((item) => item.textContent);
const rowFiles = () =>
  [...document.querySelectorAll('.results-list .result-file')].map((e) => e.textContent);
const progressText = () => document.querySelector('.progress-section')?.textContent ?? null;
const drop = (paths: string[], folders: string[]) =>
  act(() => emit('drag-drop', { paths, folders }));

async function fillRest(user: User) {
  host.openFolderDialog.mockResolvedValueOnce('/out');
  await user.click(screen.getByRole('button', { name: '选择' }));
  await waitFor(() => expect(screen.getByDisplayValue('/out')).toBeInTheDocument());
  await user.click(screen.getByPlaceholderText(/请设置密码|请输入解密密码/));
  await user.paste('secret');
  const confirmation = screen.queryByPlaceholderText('请再次输入密码');
  if (confirmation) {
    await user.click(confirmation);
    await user.paste('secret');
  }
}

function row(relative_path: string, outcome: 'ok' | 'failed' | 'skipped' | 'cancelled'): FileResult {
  return {
    input_path: `/in/${relative_path}`,
    output_path: outcome === 'ok' ? `/out/${relative_path.replace(/\.\w+$/, '')}.enc` : '',
    success: outcome === 'ok',
    skipped: outcome === 'skipped',
    message: { ok: '加密成功', failed: '读取文件失败', skipped: '已跳过: 符号链接', cancelled: '已取消' }[outcome],
    ...(outcome === 'cancelled' && { code: 'cancelled' }),
    relative_path,
  };
}

function answer(rows: FileResult[], left_alone_count = 0): BatchResult {
  return {
    success_count: rows.filter((r) => r.success).length,
    fail_count: rows.filter((r) => !r.success && !r.skipped).length,
    skip_count: rows.filter((r) => r.skipped).length,
    left_alone_count,
    results: rows,
  };
}

beforeEach(() => {
  resetHost();
});

describe('folders in the selection', () => {
  it('a drop takes its folders in either mode, each one item, counted once the host answers', async () => {
    const user = await renderPage();
    const photos = deferred<FolderSummary>();
    host.folderSummary.mockReturnValueOnce(photos.promise);
    await user.click(screen.getByRole('tab', { name: /解密/ }));

    drop(['/d/a.enc', '/d/b.jpg'], ['/d/照片']);
    expect(itemTexts()).toEqual(['照片', 'a.enc']);
    expect(screen.getByRole('button', { name: /1 个文件夹, 1 个文件/ })).toBeVisible();
    expect(host.folderSummary).toHaveBeenCalledWith('/d/照片');

    await act(async () => photos.resolve({ files: 1234, bytes: 4.2 * 1024 ** 3, folders: 7 }));
    expect(itemTexts()).toEqual(['照片 · 1,234 个文件 · 4.2 GB', 'a.enc']);
  });

  it('a folder the host cannot count shows why', async () => {
    const user = await renderPage();
    host.folderSummary.mockRejectedValueOnce('No such file or directory (os error 2)');
    host.openFoldersDialog.mockResolvedValueOnce(['/d/gone']);
    await user.click(screen.getByRole('button', { name: '选择文件夹' }));
    expect(await screen.findByText('gone · No such file or directory (os error 2)')).toBeVisible();
  });

  it('the folder dialog replaces the folders and keeps the files; an item can be removed', async () => {
    const user = await renderPage();
    host.openFilesDialog.mockResolvedValueOnce(['/d/a.jpg']);
    await user.click(screen.getByRole('button', { name: /点击选择文件/ }));
    host.openFoldersDialog.mockResolvedValueOnce(['/d/one', '/d/two']);
    await user.click(screen.getByRole('button', { name: '选择文件夹' }));
    await waitFor(() => expect(itemTexts()).toEqual(['one', 'two', 'a.jpg']));
    expect(host.openFoldersDialog).toHaveBeenCalledWith({ title: '选择文件夹' });

    host.openFoldersDialog.mockResolvedValueOnce(['/d/three']);
    await user.click(screen.getByRole('button', { name: '选择文件夹' }));
    await waitFor(() => expect(itemTexts()).toEqual(['three', 'a.jpg']));

    // The files dialog in turn keeps the folders.
    host.openFilesDialog.mockResolvedValueOnce(['/d/b.jpg', '/d/c.jpg']);
    await user.click(screen.getByRole('button', { name: /个文件/ }));
    await waitFor(() => expect(itemTexts()).toEqual(['three', 'b.jpg', 'c.jpg']));

    await user.click(screen.getByRole('button', { name: '移除文件夹 three' }));
    expect(itemTexts()).toEqual(['b.jpg', 'c.jpg']);
    await user.click(screen.getByRole('button', { name: '移除 c.jpg' }));
    expect(itemTexts()).toEqual(['b.jpg']);
  });

  it('a launch of folders and containers decrypts; one with another file encrypts', async () => {
    await renderPage();
    const selectedTab = () =>
      screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;
    act(() => emit('files-opened', { paths: ['/d/a.ENC'], folders: ['/d/sealed'], missing: 0 }));
    expect(selectedTab()).toMatch(/解密/);
    expect(itemTexts()).toEqual(['sealed', 'a.ENC']);
    act(() => emit('files-opened', { paths: ['/d/a.enc', '/d/b.png'], folders: ['/d/x'], missing: 0 }));
    expect(selectedTab()).toMatch(/加密/);
    expect(itemTexts()).toEqual(['x', 'a.enc', 'b.png']);
  });

  it('20,000 launched paths show at once as a window of rows, and only folders are counted, two at a time', async () => {
    await renderPage();
    const files = Array.from({ length: 19_990 }, (_, i) => `/d/f${i}.jpg`);
    const folders = Array.from({ length: 10 }, (_, i) => `/d/dir${i}`);
    const answers = folders.map(() => deferred<FolderSummary>());
    answers.forEach((one) => host.folderSummary.mockReturnValueOnce(one.promise));
    act(() => emit('files-opened', { paths: files, folders, missing: 0 }));

    expect(screen.getByRole('button', { name: /10 个文件夹, 19990 个文件/ })).toBeVisible();
    const shown = itemTexts();
    expect(shown.slice(0, 3)).toEqual(['dir0', 'dir1', 'dir2']);
    expect(shown.length).toBeLessThan(30);
    expect(host.folderSummary.mock.calls.map(([path]) => path)).toEqual(['/d/dir0', '/d/dir1']);

    // Each answer lets the next folder be asked.
    await act(async () => answers[0].resolve({ files: 1, bytes: 1, folders: 0 }));
    expect(host.folderSummary.mock.calls.map(([path]) => path)).toEqual(['/d/dir0', '/d/dir1', '/d/dir2']);
    expect(itemTexts()[0]).toBe('dir0 · 1 个文件 · 1 B');
  });
});

describe('a batch over folders', () => {
  it('asks for the walk only when folders are selected, folders first', async () => {
    const user = await renderPage();
    host.openFilesDialog.mockResolvedValueOnce(['/d/a.jpg']);
    await user.click(screen.getByRole('button', { name: /点击选择文件/ }));
    await fillRest(user);
    host.batchEncryptFiles.mockResolvedValueOnce(answer([row('a.jpg', 'ok')]));
    await user.click(submitButton());
    expect(host.batchEncryptFiles.mock.lastCall?.[0]).not.toHaveProperty('recursive');

    drop(['/d/a.jpg'], ['/d/照片']);
    host.batchEncryptFiles.mockResolvedValueOnce(answer([row('a.jpg', 'ok')]));
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenLastCalledWith(
      expect.objectContaining({ inputPaths: ['/d/照片', '/d/a.jpg'], recursive: true }),
    );
  });

  it('shows the scan, then the files counted over the whole tree, and cancels during the scan', async () => {
    const user = await renderPage();
    drop([], ['/d/照片']);
    await fillRest(user);
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    await user.click(submitButton());

    act(() => emit('encrypt-stage', { stage: 'scan', files: 12_345 }));
    expect(progressText()).toBe('正在扫描… 12,345 个文件');
    // The start of the batch, before its files, leaves the scan shown.
    act(() => emit('encrypt-progress', { current: 0, total: 0, file_name: '', status: 'starting' }));
    expect(progressText()).toBe('正在扫描… 12,345 个文件');
    await user.click(cancelButton()!);
    expect(host.cancelBatches).toHaveBeenCalledTimes(1);

    act(() => emit('encrypt-progress', { current: 812, total: 1234, file_name: 'b.jpg', status: 'processing' }));
    expect(progressText()).toContain('第 812 / 1,234 个');
    expect(progressText()).not.toContain('正在扫描');

    await act(async () => running.resolve(answer([row('照片/a.jpg', 'cancelled')])));
    expect(progressText()).toBeNull();
  });

  it('a batch of files alone keeps its plain count', async () => {
    const user = await renderPage();
    drop(['/d/a.jpg'], []);
    await fillRest(user);
    host.batchEncryptFiles.mockReturnValueOnce(deferred<BatchResult>().promise);
    await user.click(submitButton());
    act(() => emit('encrypt-progress', { current: 1, total: 3, file_name: 'a.jpg', status: 'processing' }));
    expect(progressText()).toMatch(/^1 \/ 3/);
  });

  it('lists failures and skips first by their paths in the folder, and counts the files left alone', async () => {
    const user = await renderPage();
    await user.click(screen.getByRole('tab', { name: /解密/ }));
    drop([], ['/in/照片']);
    await fillRest(user);
    host.batchDecryptFiles.mockResolvedValueOnce(
      answer(
        [
          row('照片/a.jpg', 'ok'),
          row('照片/b/c.jpg', 'failed'),
          row('照片/d.jpg', 'ok'),
          row('照片/link', 'skipped'),
          row('照片/e.jpg', 'cancelled'),
        ],
        3,
      ),
    );
    await user.click(submitButton());

    await screen.findByText('处理结果');
    expect(rowFiles().map((text) => text?.split(' → ')[0])).toEqual([
      '照片/b/c.jpg',
      '照片/link',
      '照片/a.jpg',
      '照片/d.jpg',
      '照片/e.jpg',
    ]);
    expect(document.querySelector('.results-header')).toHaveTextContent('跳过 3 个非 .enc 文件');
    expect(await screen.findByText(/已取消: 成功 2 个, 失败 1 个, 跳过 1 个, 跳过 3 个非 .enc 文件/)).toBeVisible();
  });

  it('shows 100,000 rows through a window that follows the scroll', async () => {
    const user = await renderPage();
    drop([], ['/in/big']);
    await fillRest(user);
    const rows = Array.from({ length: 100_000 }, (_, i) => row(`big/${i}.jpg`, 'ok'));
    host.batchEncryptFiles.mockResolvedValueOnce(answer(rows));
    await user.click(submitButton());
    await screen.findByText('处理结果');

    const list = document.querySelector<HTMLElement>('.results-list')!;
    expect(rowFiles().length).toBeLessThan(20);
    expect(rowFiles()[0]).toBe('big/0.jpg');
    expect(list).toHaveAttribute('data-rows', '100000');
    // The rows out of the page keep their room: the list is as high as every row.
    const spacer = list.firstElementChild as HTMLElement;
    const room = (element: HTMLElement) =>
      parseFloat(element.style.paddingTop) + parseFloat(element.style.paddingBottom);
    expect(room(spacer) + rowFiles().length * 40).toBe(100_000 * 40);

    list.scrollTop = 40 * 70_000;
    fireEvent.scroll(list);
    expect(rowFiles()).toContain('big/70000.jpg');
    expect(rowFiles()).not.toContain('big/0.jpg');
    expect(rowFiles().length).toBeLessThan(20);
    expect(room(spacer) + rowFiles().length * 40).toBe(100_000 * 40);
  });
});
