// A key typed into a field renders that field again, not the rest of the screen:
// on a busy machine the page must keep up with a typist.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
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
    { field: 'password', input: passwordInput, renders: 'PasswordField', still: 'ConfirmationField' },
    { field: 'confirmation', input: confirmationInput, renders: 'ConfirmationField', still: 'PasswordField' },
  ])('a key in the $field field renders only that field', async ({ input, renders: own, still }) => {
    const user = userEvent.setup({ delay: null });
    render(<ThemeRoot />);
    await user.click(input());
    const before = new Map(renders);
    await user.keyboard('abc');

    expect(input()).toHaveValue('abc');
    expect(renders.get(own)! - before.get(own)!).toBeGreaterThanOrEqual(3);
    for (const name of ['TitleBar', 'SubmitButton', still])
      expect({ name, renders: renders.get(name) }).toEqual({ name, renders: before.get(name) });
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
