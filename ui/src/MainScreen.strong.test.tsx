// The strong-container switch: where it shows, its default, that the page
// remembers it, and what it sends with the batch.
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { STRONG_TOOLTIP } from './components/StrongSwitch';
import type { BatchResult } from './host';
import { deferred, emit, host, listenerCount, resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

type User = ReturnType<typeof userEvent.setup>;

function renderPage() {
  const user = userEvent.setup({ delay: null });
  const view = render(
    <StrictMode>
      <ThemeRoot />
    </StrictMode>,
  );
  return { user, ...view };
}

const strongSwitch = () => screen.queryByRole('switch', { name: '强加密' });
const passwordInput = () => screen.getByPlaceholderText(/请设置密码|请输入解密密码/);
const submitButton = () => screen.getByRole('button', { name: /开始批量|处理中/ });

async function fillForm(user: User, password = 'secret') {
  host.openFilesDialog.mockResolvedValueOnce(['/home/u/a.jpg']);
  await user.click(screen.getByRole('button', { name: /点击选择文件|个文件/ }));
  await screen.findByText('1 个文件');
  host.openFolderDialog.mockResolvedValueOnce('/home/u/out');
  await user.click(screen.getByRole('button', { name: '选择' }));
  await waitFor(() => expect(screen.getByDisplayValue('/home/u/out')).toBeInTheDocument());
  await user.clear(passwordInput());
  await user.click(passwordInput());
  await user.paste(password);
  const confirmation = screen.queryByPlaceholderText('请再次输入密码');
  if (confirmation) {
    await user.clear(confirmation);
    await user.click(confirmation);
    await user.paste(password);
  }
}

beforeEach(() => {
  resetHost();
  window.localStorage.clear();
});

describe('strong container switch', () => {
  it('shows off under the password fields in encrypt mode only, with its explanation', async () => {
    const { user } = renderPage();
    const toggle = strongSwitch()!;
    expect(toggle).not.toBeChecked();
    // Under the confirmation field, the last of the password fields.
    const confirmation = screen.getByPlaceholderText('请再次输入密码');
    expect(confirmation.compareDocumentPosition(toggle)).toBe(Node.DOCUMENT_POSITION_FOLLOWING);

    await user.hover(screen.getByText('强加密'));
    expect(await screen.findByText(STRONG_TOOLTIP)).toBeInTheDocument();

    await user.click(screen.getByRole('tab', { name: /解密/ }));
    expect(strongSwitch()).toBeNull();
    await user.click(screen.getByRole('tab', { name: /加密/ }));
    expect(strongSwitch()).not.toBeChecked();
  });

  it('sends the chosen format with an encryption batch, and none with a decryption batch', async () => {
    const { user } = renderPage();
    await fillForm(user);
    host.batchEncryptFiles.mockResolvedValue({ success_count: 0, fail_count: 0, skip_count: 0, results: [] });
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenLastCalledWith(
      expect.objectContaining({ format: 'compatible' }),
    );

    // The label turns it on as well as the switch itself.
    await user.click(screen.getByText('强加密'));
    expect(strongSwitch()).toBeChecked();
    await waitFor(() => expect(submitButton()).toHaveTextContent('开始批量加密'));
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenLastCalledWith({
      inputPaths: ['/home/u/a.jpg'],
      outputDir: '/home/u/out',
      key: 'secret',
      conflicts: 'ask',
      format: 'strong',
    });

    await user.click(screen.getByRole('tab', { name: /解密/ }));
    host.openFilesDialog.mockResolvedValueOnce(['/home/u/a.enc']);
    await user.click(screen.getByRole('button', { name: /点击选择文件/ }));
    await screen.findByText('1 个文件');
    await user.click(submitButton());
    expect(host.batchDecryptFiles).toHaveBeenCalledWith({
      inputPaths: ['/home/u/a.enc'],
      outputDir: '/home/u/out',
      key: 'secret',
      conflicts: 'ask',
    });
  });

  it('is remembered across starts, on and off', async () => {
    const first = renderPage();
    await first.user.click(strongSwitch()!);
    first.unmount();

    const second = renderPage();
    expect(strongSwitch()).toBeChecked();
    await second.user.click(strongSwitch()!);
    second.unmount();

    renderPage();
    expect(strongSwitch()).not.toBeChecked();
  });

  it('still works, off at start, when the page may not use its storage', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { user } = renderPage();
    expect(strongSwitch()).not.toBeChecked();
    await user.click(strongSwitch()!);
    expect(strongSwitch()).toBeChecked();
    await fillForm(user);
    await user.click(submitButton());
    expect(host.batchEncryptFiles).toHaveBeenCalledWith(expect.objectContaining({ format: 'strong' }));
  });

  it('drops the warning about ignored bytes while on: the strong key takes the whole password', async () => {
    const { user } = renderPage();
    const tooLong = () => screen.queryByText(/只有前 32 字节参与生成密钥/);
    await fillForm(user, '密'.repeat(11)); // 33 bytes
    expect(tooLong()).toBeVisible();
    await user.click(strongSwitch()!);
    expect(tooLong()).toBeNull();
    await user.click(strongSwitch()!);
    expect(tooLong()).toBeVisible();
  });
});

describe('key derivation in the progress', () => {
  const progressLine = () => document.querySelector('.progress-section .bytes-line')?.textContent;
  const processing = (current: number) =>
    act(() =>
      emit('encrypt-progress', {
        current,
        total: 2,
        file_name: `f${current}.jpg`,
        status: 'processing',
      }),
    );
  const stage = (current: number, which: 'key' | 'data') =>
    act(() => emit('encrypt-stage', { current, total: 2, stage: which }));

  it('shows while the current file derives its key, in place of the byte line', async () => {
    const { user } = renderPage();
    await waitFor(() => expect(listenerCount(['encrypt-stage', 'decrypt-stage'])).toBe(2));
    // Outside a batch of this page, stages are not shown.
    stage(1, 'key');
    await fillForm(user);
    await user.click(strongSwitch()!);
    const running = deferred<BatchResult>();
    host.batchEncryptFiles.mockReturnValueOnce(running.promise);
    await user.click(submitButton());
    act(() => emit('encrypt-bytes', { done_bytes: 0, total_bytes: 2048 }));
    processing(1);
    expect(progressLine()).toBe('0 B / 2.0 KB');

    stage(1, 'key');
    expect(progressLine()).toBe('正在生成密钥...');
    stage(1, 'data');
    expect(progressLine()).toBe('0 B / 2.0 KB');

    // A stage that a later file's event has overtaken is not shown against it.
    stage(1, 'key');
    processing(2);
    expect(progressLine()).toBe('0 B / 2.0 KB');
    stage(2, 'key');
    expect(progressLine()).toBe('正在生成密钥...');

    await act(async () => running.resolve({ success_count: 0, fail_count: 0, skip_count: 0, results: [] }));
    expect(document.querySelector('.progress-section')).toBeNull();
  });
});
