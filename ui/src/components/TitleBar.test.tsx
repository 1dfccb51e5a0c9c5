import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConfigProvider } from 'antd';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BatchResult } from '../host';
import { deferred, emit, host, listenerCount, resetHost } from '../test/hostDouble';
import { ThemeRoot } from '../ThemeRoot';
import { QUIT_QUESTION, TitleBar } from './TitleBar';

vi.mock('../host', async (importActual) => {
  const actual = await importActual<typeof import('../host')>();
  const { host: double } = await import('../test/hostDouble');
  return { ...actual, ...double };
});

function renderBar({ isDark = false, batchRunning = false } = {}) {
  const user = userEvent.setup({ delay: null });
  const onThemeChange = vi.fn();
  const bar = (running: boolean) => (
    <StrictMode>
      <ConfigProvider>
        <TitleBar isDark={isDark} onThemeChange={onThemeChange} batchRunning={running} />
      </ConfigProvider>
    </StrictMode>
  );
  const view = render(bar(batchRunning));
  return { user, onThemeChange, setRunning: (running: boolean) => view.rerender(bar(running)) };
}

/** Waits until the page follows the window's maximised state. */
const subscribed = () =>
  waitFor(() => expect(listenerCount(['maximized-changed', 'close-requested'])).toBe(2));

const doneBatch: BatchResult = {
  success_count: 1,
  fail_count: 0,
  skip_count: 0,
  results: [
    {
      input_path: '/home/u/a.jpg',
      output_path: '/home/u/out/a.enc',
      success: true,
      skipped: false,
      message: '加密成功',
    },
  ],
};

beforeEach(() => resetHost());

/** The whole page, a file and an output folder chosen and the password typed twice. */
async function renderPageReadyToEncrypt() {
    const user = userEvent.setup({ delay: null });
    render(<ThemeRoot />);
    host.openFilesDialog.mockResolvedValueOnce(['/home/u/a.jpg']);
    await user.click(screen.getByRole('button', { name: /点击选择文件/ }));
    host.openFolderDialog.mockResolvedValueOnce('/home/u/out');
    await user.click(screen.getByRole('button', { name: '选择' }));
    await user.click(screen.getByPlaceholderText(/请设置密码/));
    await user.paste('secret');
    await user.click(screen.getByPlaceholderText('请再次输入密码'));
    await user.paste('secret');
    return user;
}

describe('window buttons', () => {
  it.each([
    [false, ['切换到深色主题', '切换到 English', '最小化', '最大化', '关闭']],
    [true, ['切换到浅色主题', '切换到 English', '最小化', '最大化', '关闭']],
  ])('dark %s: each button has a name, shown as its tooltip', async (isDark, names) => {
    const { user } = renderBar({ isDark });
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((button) => button.getAttribute('aria-label'))).toEqual(names);
    for (const [index, name] of names.entries()) {
      await user.hover(buttons[index]);
      expect(await screen.findByRole('tooltip', { name })).toBeInTheDocument();
      await user.unhover(buttons[index]);
    }
  });

  it('the maximise button follows the window, the window manager included', async () => {
    host.isMaximized.mockResolvedValue(false);
    renderBar();
    await subscribed();
    const button = () => screen.getByRole('button', { name: /最大化|还原/ });
    expect(button()).toHaveAccessibleName('最大化');
    expect(button().querySelector('.anticon-border')).not.toBeNull();

    act(() => emit('maximized-changed', { maximized: true }));
    expect(button()).toHaveAccessibleName('还原');
    expect(button().querySelector('.anticon-block')).not.toBeNull();

    act(() => emit('maximized-changed', { maximized: false }));
    expect(button()).toHaveAccessibleName('最大化');
  });

  it('starts from the state the window is in', async () => {
    host.isMaximized.mockResolvedValue(true);
    renderBar();
    expect(await screen.findByRole('button', { name: '还原' })).toBeInTheDocument();
  });

  it('an event that comes while the first question is out wins over its answer', async () => {
    const answer = deferred<boolean>();
    host.isMaximized.mockReturnValue(answer.promise);
    renderBar();
    await subscribed();
    act(() => emit('maximized-changed', { maximized: true }));
    await act(async () => answer.resolve(false));
    expect(screen.getByRole('button', { name: '还原' })).toBeInTheDocument();
  });

  it.each([
    [true, 'unmaximizeWindow'],
    [false, 'maximizeWindow'],
  ] as const)('maximised %s: the button calls %s', async (maximised, expected) => {
    const { user } = renderBar();
    host.isMaximized.mockResolvedValue(maximised);
    await user.click(screen.getByRole('button', { name: /最大化|还原/ }));
    await waitFor(() => expect(host[expected]).toHaveBeenCalledTimes(1));
  });

  it('the mark and the title drag the window; the buttons do not', () => {
    renderBar();
    const marked = [...document.querySelectorAll('[data-sealdrop-drag-region]')];
    expect(marked.map((element) => element.classList[element.classList.length - 1])).toEqual([
      'titlebar',
      'titlebar-left',
      'titlebar-icon',
      'titlebar-title',
    ]);
    expect(document.querySelector('.titlebar-right [data-sealdrop-drag-region]')).toBeNull();
  });
});

describe('closing the window', () => {
  it('closes at once when no batch runs, whoever asked', async () => {
    const { user } = renderBar();
    await subscribed();
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(host.closeWindow).toHaveBeenCalledTimes(1);
    act(() => emit('close-requested', null));
    await waitFor(() => expect(host.destroyWindow).toHaveBeenCalledTimes(1));
    expect(screen.queryByText(QUIT_QUESTION)).toBeNull();
  });

  it('asks while a batch runs: "继续" keeps it, "退出" stops it and closes', async () => {
    const { user } = renderBar({ batchRunning: true });
    await subscribed();
    act(() => emit('close-requested', null));
    const dialog = await screen.findByRole('dialog', { name: QUIT_QUESTION });
    expect(dialog).toHaveTextContent(QUIT_QUESTION);
    await user.click(screen.getByRole('button', { name: '继续' }));
    expect(host.cancelBatches).not.toHaveBeenCalled();
    expect(host.destroyWindow).not.toHaveBeenCalled();

    act(() => emit('close-requested', null));
    await screen.findByRole('dialog', { name: QUIT_QUESTION });
    // A stop that is slow to answer does not hold the window open; it goes out first.
    host.cancelBatches.mockReturnValueOnce(deferred<number>().promise);
    await user.click(screen.getByRole('button', { name: '退出' }));
    expect(host.cancelBatches).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(host.destroyWindow).toHaveBeenCalledTimes(1));
    expect(host.cancelBatches.mock.invocationCallOrder[0]).toBeLessThan(
      host.destroyWindow.mock.invocationCallOrder[0],
    );
  });

  it('a batch that started after the bar was drawn is asked about', async () => {
    const { setRunning } = renderBar();
    await subscribed();
    setRunning(true);
    act(() => emit('close-requested', null));
    expect(await screen.findByRole('dialog', { name: QUIT_QUESTION })).toBeInTheDocument();
    expect(host.destroyWindow).not.toHaveBeenCalled();
  });

  it("the page's own batch counts as running", async () => {
    const user = await renderPageReadyToEncrypt();
    await user.click(screen.getByRole('button', { name: /开始批量/ }));
    await waitFor(() => expect(host.batchEncryptFiles).toHaveBeenCalled());

    act(() => emit('close-requested', null));
    expect(await screen.findByRole('dialog', { name: QUIT_QUESTION })).toBeInTheDocument();
    expect(host.destroyWindow).not.toHaveBeenCalled();
  });

  // The bar is drawn again only when what it is given changes: the page's batches, one after
  // another, must each reach it, and so must the time between them.
  it("follows the page's batches one after another: asks during each, not between", async () => {
    const user = await renderPageReadyToEncrypt();
    const startBatch = async (batches: number) => {
      await user.click(screen.getByRole('button', { name: /开始批量/ }));
      await waitFor(() => expect(host.batchEncryptFiles).toHaveBeenCalledTimes(batches));
    };

    const first = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(first.promise);
    await startBatch(1);
    act(() => emit('close-requested', null));
    await screen.findByRole('dialog', { name: QUIT_QUESTION });
    await user.click(screen.getByRole('button', { name: '继续' }));
    await act(async () => first.resolve(doneBatch));
    await screen.findByRole('button', { name: /开始批量/ });

    // Between the batches a close closes at once.
    act(() => emit('close-requested', null));
    expect(host.destroyWindow).toHaveBeenCalledTimes(1);

    host.batchEncryptFiles.mockReturnValueOnce(deferred<BatchResult>().promise);
    await startBatch(2);
    act(() => emit('close-requested', null));
    expect(host.destroyWindow).toHaveBeenCalledTimes(1);
    await screen.findByRole('dialog', { name: QUIT_QUESTION });
    await user.click(screen.getByRole('button', { name: '退出' }));
    expect(host.cancelBatches).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(host.destroyWindow).toHaveBeenCalledTimes(2));
  });
});
