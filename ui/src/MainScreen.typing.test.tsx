// A key typed into a field renders that field, not the rest of the screen, and
// a burst of keys renders the screen once: on a busy machine the page must keep
// up with keys queued behind each other.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { TYPING_BURST_MS } from './form/useForm';
import { setLanguage } from './i18n';
import { resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

// The real parts, with their renders counted.
const renders = vi.hoisted(() => new Map<string, number>());
function counted<P extends object>(name: string, Component: (props: P) => unknown) {
  return (props: P) => {
    renders.set(name, (renders.get(name) ?? 0) + 1);
    return Component(props);
  };
}
vi.mock('./components/TitleBar', async (importActual) => {
  const actual = await importActual<typeof import('./components/TitleBar')>();
  return { ...actual, TitleBar: counted('TitleBar', actual.TitleBar) };
});
vi.mock('./components/SubmitButton', async (importActual) => {
  const actual = await importActual<typeof import('./components/SubmitButton')>();
  return { ...actual, SubmitButton: counted('SubmitButton', actual.SubmitButton) };
});
vi.mock('./components/ConfirmationField', async (importActual) => {
  const actual = await importActual<typeof import('./components/ConfirmationField')>();
  return { ...actual, ConfirmationField: counted('ConfirmationField', actual.ConfirmationField) };
});
vi.mock('./components/PasswordField', async (importActual) => {
  const actual = await importActual<typeof import('./components/PasswordField')>();
  return { ...actual, PasswordField: counted('PasswordField', actual.PasswordField) };
});

const passwordInput = () => screen.getByPlaceholderText('请设置密码');
const confirmationInput = () => screen.getByPlaceholderText('请再次输入密码');

beforeEach(() => {
  resetHost();
  localStorage.clear();
  act(() => setLanguage('zh'));
});

describe('typing', () => {
  it.each([
    { field: 'password', input: passwordInput, own: 'PasswordField', still: 'ConfirmationField' },
    { field: 'confirmation', input: confirmationInput, own: 'ConfirmationField', still: 'PasswordField' },
  ])('a burst of keys in the $field field renders the screen once for the burst', async ({ input, own, still }) => {
    const user = userEvent.setup({ delay: null });
    render(<ThemeRoot />);
    await user.click(input());
    const before = new Map(renders);
    await user.keyboard('abcdef');

    // The field shows every key at once; the form (and the field's part with
    // it) hears the first key, then the whole text once the keys pause.
    expect(input()).toHaveValue('abcdef');
    expect(renders.get(own)! - before.get(own)!).toBeLessThanOrEqual(1);
    await act(() => new Promise((resume) => setTimeout(resume, TYPING_BURST_MS + 10)));
    expect(renders.get(own)! - before.get(own)!).toBeLessThanOrEqual(2);
    expect(input()).toHaveValue('abcdef');
    for (const name of ['TitleBar', 'SubmitButton', still])
      expect({ name, renders: renders.get(name) }).toEqual({ name, renders: before.get(name) });
  });

  it('keys typed slowly reach the form one by one', async () => {
    const user = userEvent.setup({ delay: TYPING_BURST_MS + 20 });
    render(<ThemeRoot />);
    await user.click(passwordInput());
    const before = renders.get('PasswordField')!;
    await user.keyboard('abc');
    expect(renders.get('PasswordField')! - before).toBeGreaterThanOrEqual(3);
  });

  it('a new language still reaches the parts typing leaves alone', async () => {
    const user = userEvent.setup({ delay: null });
    render(<ThemeRoot />);
    await user.type(passwordInput(), 'abc');
    expect(screen.getByRole('button', { name: /开始批量加密/ })).toBeInTheDocument();

    act(() => setLanguage('en'));
    expect(screen.queryByRole('button', { name: /开始批量加密/ })).toBeNull();
    expect(screen.getByRole('button', { name: /Encrypt/ })).toBeInTheDocument();
  });
});
