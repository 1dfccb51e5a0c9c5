import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetHost } from './test/hostDouble';
import { ThemeRoot } from './ThemeRoot';

vi.mock('./host', async (importActual) => {
  const actual = await importActual<typeof import('./host')>();
  const { host: double } = await import('./test/hostDouble');
  return { ...actual, ...double };
});

/** A colour-scheme query whose answer the test changes, as the system would. */
function fakeColourScheme(initiallyDark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: initiallyDark,
    media: '(prefers-color-scheme: dark)',
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.delete(listener),
  };
  const matchMedia = vi.fn((media: string) => {
    expect(media).toBe('(prefers-color-scheme: dark)');
    return query as unknown as MediaQueryList;
  });
  return {
    matchMedia,
    listenerCount: () => listeners.size,
    systemSwitch(dark: boolean) {
      query.matches = dark;
      act(() => listeners.forEach((listener) => listener({ matches: dark } as MediaQueryListEvent)));
    },
  };
}

const original = window.matchMedia;
let scheme: ReturnType<typeof fakeColourScheme>;

function setUp(initiallyDark: boolean) {
  scheme = fakeColourScheme(initiallyDark);
  window.matchMedia = scheme.matchMedia;
}

beforeEach(() => resetHost());
afterEach(() => {
  window.matchMedia = original;
});

const container = () => document.querySelector('.app-container')!;
const toggle = () => document.querySelector<HTMLElement>('.titlebar-btn')!;

/** The container background that Ant Design's theme gives the card, read from its CSS variables. */
function libraryBackground(): string | undefined {
  const card = document.querySelector('.ant-card')!;
  const varClass = [...card.classList].find((name) => name.startsWith('css-var-'));
  const sheets = [...document.querySelectorAll('style')].map((style) => style.textContent ?? '');
  const rule = sheets.join('\n').split('}').find((text) => text.includes(`.${varClass}{`));
  return rule?.match(/--ant-color-bg-container:([^;]+)/)?.[1];
}

describe('theme', () => {
  it.each([
    [false, 'moon'],
    [true, 'sun'],
  ])('starts from the system preference (dark: %s) and shows the %s toggle', (dark, icon) => {
    setUp(dark);
    render(<ThemeRoot />);
    expect(container().classList.contains('dark')).toBe(dark);
    expect(within(toggle()).getByRole('img', { hidden: true })).toHaveAttribute('aria-label', icon);
  });

  it('flips the page and the library theme on each toggle click', async () => {
    setUp(false);
    render(<ThemeRoot />);
    const user = userEvent.setup();
    expect(libraryBackground()).toBe('#ffffff');

    await user.click(toggle());
    expect(container()).toHaveClass('dark');
    expect(within(toggle()).getByRole('img', { hidden: true })).toHaveAttribute('aria-label', 'sun');
    expect(libraryBackground()).toBe('#141414');

    await user.click(toggle());
    expect(container()).not.toHaveClass('dark');
    expect(within(toggle()).getByRole('img', { hidden: true })).toHaveAttribute('aria-label', 'moon');
    expect(libraryBackground()).toBe('#ffffff');
  });

  it('follows a system switch at once, also after the toggle was used', async () => {
    setUp(false);
    const { unmount } = render(<ThemeRoot />);
    await userEvent.setup().click(toggle());
    expect(container()).toHaveClass('dark');

    scheme.systemSwitch(false);
    expect(container()).not.toHaveClass('dark');
    scheme.systemSwitch(true);
    expect(container()).toHaveClass('dark');

    unmount();
    expect(scheme.listenerCount()).toBe(0);
  });

  it('shows the encrypt screen first', () => {
    setUp(false);
    render(<ThemeRoot />);
    expect(screen.getByText('文件数据加密')).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: /加密/, selected: true })).toBeInTheDocument();
  });
});
