// The prerendered first screen: hydrated without a mismatch in every variant,
// and the input given to it before the page was live replayed in order.
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderFirstScreen } from '../prerender/firstScreen';
import { emit, host, resetHost } from '../test/hostDouble';
import type { Root } from 'react-dom/client';
import type { EarlyStart } from './early';
import { hydrateFirstScreen as hydrate } from './hydrate';
import { startRecorder } from './recorder';
import { FIRST_SCREEN_VARIANTS, variantTemplateId, type FirstScreenVariant } from './variant';

vi.mock('../host', async (importActual) => {
  const actual = await importActual<typeof import('../host')>();
  const { host: double } = await import('../test/hostDouble');
  return { ...actual, ...double };
});

let root: HTMLElement;
let apps: Root[] = [];

// Hydrates, and unmounts the page after the test.
async function hydrateFirstScreen(...args: Parameters<typeof hydrate>) {
  const app = await hydrate(...args);
  apps.push(app);
  return app;
}

beforeEach(() => {
  resetHost();
  host.listen.mockImplementation(async () => 1);
  host.openFilesDialog.mockImplementation(async () => null);
  root = document.createElement('div');
  root.id = 'root';
  document.body.append(root);
});

afterEach(() => {
  for (const app of apps) app.unmount();
  apps = [];
  root.remove();
});

// The early script's part: the variant's markup in the root, input recorded from then on.
function showPrerendered(variant: FirstScreenVariant): EarlyStart {
  root.innerHTML = renderFirstScreen(variant);
  return { variant, recorder: startRecorder(root), stopHostEvents: () => {} };
}

const ZH_LIGHT: FirstScreenVariant = { language: 'zh', dark: false, strong: false };

// What the engine does for a press on the static screen: the events, and the focus moving.
function press(element: Element) {
  fireEvent.mouseDown(element, { detail: 1 });
  const focusable = element.closest<HTMLElement>('input, button, [tabindex]');
  focusable?.focus();
  fireEvent.mouseUp(element, { detail: 1 });
  fireEvent.click(element, { detail: 1 });
}

// Typing into the focused element: the engine asks (beforeinput) before it changes the text.
function type(text: string) {
  for (const char of text) {
    const target = document.activeElement ?? document.body;
    fireEvent.keyDown(target, { key: char });
    const asked = new InputEvent('beforeinput', {
      bubbles: true,
      cancelable: true,
      inputType: 'insertText',
      data: char,
    });
    if (target.dispatchEvent(asked)) throw new Error('the static field took a character');
    fireEvent.keyUp(target, { key: char });
  }
}

function pressKey(key: string) {
  const target = document.activeElement ?? document.body;
  fireEvent.keyDown(target, { key });
  fireEvent.keyUp(target, { key });
}

const passwordField = () => root.querySelector<HTMLInputElement>('.form-section input[type=password]')!;
const confirmationField = () =>
  root.querySelectorAll<HTMLInputElement>('.form-section input[type=password]')[1];
// What the framework holds for the field, not only what the element shows.
function heldValue(field: HTMLInputElement): unknown {
  const key = Object.keys(field).find((name) => name.startsWith('__reactProps'));
  return key ? (field as unknown as Record<string, { value: unknown }>)[key].value : undefined;
}

describe('hydrating the prerendered first screen', () => {
  it.each(FIRST_SCREEN_VARIANTS.map((variant) => [variantTemplateId(variant), variant] as const))(
    '%s matches the live page',
    async (_, variant) => {
      const errors = vi.spyOn(console, 'error');
      const recoverable = vi.fn();
      const markup = renderFirstScreen(variant);
      root.innerHTML = markup;
      const rendered = root.firstElementChild;
      await hydrateFirstScreen(
        root,
        { variant, recorder: startRecorder(root), stopHostEvents: () => {} },
        { onRecoverableError: recoverable },
      );
      expect(recoverable).not.toHaveBeenCalled();
      expect(errors).not.toHaveBeenCalled();
      // Taken over, not rendered anew.
      expect(root.firstElementChild).toBe(rendered);
      expect(root.querySelector('.app-container')!.classList.contains('dark')).toBe(variant.dark);
      expect(root.querySelector<HTMLButtonElement>('.ant-switch')!.getAttribute('aria-checked')).toBe(
        String(variant.strong),
      );
      expect(root.textContent).toContain(variant.language === 'en' ? 'Encrypt' : '加密');
    },
  );
});

describe('the recorder', () => {
  it('keeps the input from the page and the text out of the fields', () => {
    const early = showPrerendered(ZH_LIGHT);
    const seen: string[] = [];
    for (const type of ['mousedown', 'click', 'keydown', 'focusin', 'beforeinput', 'input'])
      root.addEventListener(type, () => seen.push(type));
    press(passwordField());
    type('ab');
    expect(seen).toEqual([]);
    expect(passwordField().value).toBe('');
    expect(early.recorder.finish().map((step) => step.kind)).toEqual([
      'mouse', 'focus', 'mouse', 'mouse', 'key', 'edit', 'key', 'key', 'edit', 'key',
    ]);
    // Finished, it lets everything through.
    press(passwordField());
    expect(seen).toContain('click');
  });

  it('leaves the title bar to the host and records nothing outside the root', () => {
    const early = showPrerendered(ZH_LIGHT);
    const dragged = vi.fn();
    document.addEventListener('mousedown', dragged);
    fireEvent.mouseDown(root.querySelector('.titlebar-title')!);
    const outside = document.createElement('button');
    document.body.append(outside);
    fireEvent.click(outside);
    expect(dragged).toHaveBeenCalledTimes(1);
    expect(early.recorder.finish()).toEqual([]);
    outside.remove();
    document.removeEventListener('mousedown', dragged);
  });
});

describe('replaying the input once the page is live', () => {
  it('takes a tab click and the keys typed after it', async () => {
    const early = showPrerendered(ZH_LIGHT);
    press(root.querySelector('.ant-tabs-tab[data-node-key="decrypt"]')!);
    press(passwordField());
    type('early bird 7');
    await hydrateFirstScreen(root, early);
    expect(root.querySelector('.ant-tabs-tab-active')).toHaveAttribute('data-node-key', 'decrypt');
    expect(confirmationField()).toBeUndefined();
    expect(passwordField().value).toBe('early bird 7');
    expect(heldValue(passwordField())).toBe('early bird 7');
    expect(document.activeElement).toBe(passwordField());
  });

  it('puts the keys in the field they were typed into, across a click', async () => {
    const early = showPrerendered(ZH_LIGHT);
    press(passwordField());
    type('abcdef');
    press(confirmationField());
    type('xyz');
    pressKey('Backspace');
    // The engine asks for the deletion after the key, as for a character.
    const target = document.activeElement!;
    target.dispatchEvent(
      new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType: 'deleteContentBackward' }),
    );
    await hydrateFirstScreen(root, early);
    expect(heldValue(passwordField())).toBe('abcdef');
    expect(heldValue(confirmationField())).toBe('xy');
  });

  it('submits on Enter with what was typed before it', async () => {
    const early = showPrerendered(ZH_LIGHT);
    press(passwordField());
    type('pw');
    pressKey('Enter');
    await hydrateFirstScreen(root, early);
    // No files chosen: the submit asks for them, the field keeps its text.
    await waitFor(() => expect(host.openFilesDialog).toHaveBeenCalledTimes(1));
    expect(heldValue(passwordField())).toBe('pw');
  });

  it('keeps the focus where the page keeps it on a press', async () => {
    const early = showPrerendered(ZH_LIGHT);
    press(passwordField());
    type('pw');
    // The submit button keeps the focus in the field; the static screen moved it.
    press(screen.getByRole('button', { name: /加密/ }));
    expect(document.activeElement?.tagName).toBe('BUTTON');
    await hydrateFirstScreen(root, early);
    expect(document.activeElement).toBe(passwordField());
    await waitFor(() => expect(host.openFilesDialog).toHaveBeenCalledTimes(1));
  });

  it('hands a drop on the window to the page in its place', async () => {
    const early = showPrerendered(ZH_LIGHT);
    window.__SEALDROP_DISPATCH__ = (event, payload) => emit(event as 'drag-drop', payload as never);
    press(root.querySelector('.ant-tabs-tab[data-node-key="decrypt"]')!);
    early.recorder.host('drag-drop', { paths: ['/home/u/a.jpg', '/home/u/b.enc'], folders: [] });
    await hydrateFirstScreen(root, early);
    // Dropped after the switch to decrypt mode: only the container is taken.
    await waitFor(() => expect(root.querySelector('.file-list')).toHaveTextContent('b.enc'));
    expect(root.querySelector('.file-list')).not.toHaveTextContent('a.jpg');
    delete (window as { __SEALDROP_DISPATCH__?: unknown }).__SEALDROP_DISPATCH__;
  });
});
