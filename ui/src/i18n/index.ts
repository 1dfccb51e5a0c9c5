// The page's texts, looked up by key in the table of the page's language.
// Components call `t` as they render; the page's root re-renders the whole tree
// when the language changes (`useLanguage`), so the words follow at once.
import { useSyncExternalStore } from 'react';
import { en } from './en';
import { zh, type TextKey, type Texts } from './zh';

export type { TextKey, Texts } from './zh';

/** The page's languages: Chinese, the product's own, and English. */
export type Language = 'zh' | 'en';

export const LANGUAGES: readonly Language[] = ['zh', 'en'];

const TABLES: Record<Language, Texts> = { zh, en };

let current: Language = 'zh';
const subscribers = new Set<() => void>();

/** The language the page shows now. */
export function language(): Language {
  return current;
}

/** Switches every later `t` to the language's table and tells the subscribers. */
export function setLanguage(next: Language) {
  if (next === current) return;
  current = next;
  for (const notify of [...subscribers]) notify();
}

function subscribe(notify: () => void) {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The page's language, re-rendering the caller when it changes. */
export function useLanguage(): Language {
  // The build's prerendering sets the language of each screen it renders, as the page does.
  return useSyncExternalStore(subscribe, language, language);
}

/** The values a text's `{name}` parameters take. */
export type TextParams = Readonly<Record<string, string | number>>;

const PARAMETER = /\{(\w+)\}/g;
// `{count|file|files}`: the first form when the number is 1, the second otherwise.
const PLURAL = /\{(\w+)\|([^{}|]*)\|([^{}|]*)\}/g;

/** A number as the language writes it: "1,234" in English, "1234" in Chinese as before. */
export function formatNumber(value: number): string {
  return current === 'en' ? value.toLocaleString('en-US') : String(value);
}

function valueOf(params: Readonly<Record<string, unknown>>, name: string): string | null {
  const value = Object.hasOwn(params, name) ? params[name] : undefined;
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return formatNumber(value);
  return null;
}

function numberOf(params: Readonly<Record<string, unknown>>, name: string): number | null {
  const value = Object.hasOwn(params, name) ? params[name] : undefined;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/**
 * The text with its parameters filled in; `hole` says what a parameter with no
 * usable value (a string or a finite number) becomes, and null leaves it as it
 * stands.
 */
function fill(
  text: string,
  params: Readonly<Record<string, unknown>>,
  hole: (whole: string) => void,
): string {
  const counted = text.replace(PLURAL, (whole, name: string, one: string, other: string) => {
    const count = numberOf(params, name);
    if (count === null) {
      hole(whole);
      return whole;
    }
    return count === 1 ? one : other;
  });
  return counted.replace(PARAMETER, (whole, name: string) => {
    const value = valueOf(params, name);
    if (value === null) hole(whole);
    return value ?? whole;
  });
}

/**
 * The text with its parameters filled in, or null when one of them has no
 * usable value (a string or a finite number): a text with a hole in it is
 * never shown.
 */
export function fillIn(text: string, params: Readonly<Record<string, unknown>> = {}): string | null {
  let complete = true;
  const filled = fill(text, params, () => {
    complete = false;
  });
  return complete ? filled : null;
}

/** Whether the table has a text of this key (for keys made from data, such as a code). */
export function hasText(key: string): key is TextKey {
  return Object.hasOwn(TABLES[current], key);
}

/** The text of `key`; a parameter given no value stays as its `{name}`. */
export function t(key: TextKey, params: TextParams = {}): string {
  return fill(TABLES[current][key], params, () => {});
}
