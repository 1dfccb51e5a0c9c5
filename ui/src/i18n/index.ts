// The page's texts, looked up by key. Components call `t` as they render, so
// the words follow the table in use at that moment.
import { zh, type TextKey, type Texts } from './zh';

export type { TextKey, Texts } from './zh';

/** The values a text's `{name}` parameters take. */
export type TextParams = Readonly<Record<string, string | number>>;

const texts: Texts = zh;

const PARAMETER = /\{(\w+)\}/g;

function valueOf(params: Readonly<Record<string, unknown>>, name: string): string | null {
  const value = Object.hasOwn(params, name) ? params[name] : undefined;
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

/**
 * The text with its parameters filled in, or null when one of them has no
 * usable value (a string or a finite number): a text with a hole in it is
 * never shown.
 */
export function fillIn(text: string, params: Readonly<Record<string, unknown>> = {}): string | null {
  let complete = true;
  const filled = text.replace(PARAMETER, (whole, name: string) => {
    const value = valueOf(params, name);
    if (value === null) complete = false;
    return value ?? whole;
  });
  return complete ? filled : null;
}

/** Whether the table has a text of this key (for keys made from data, such as a code). */
export function hasText(key: string): key is TextKey {
  return Object.hasOwn(texts, key);
}

/** The text of `key`; a parameter given no value stays as its `{name}`. */
export function t(key: TextKey, params: TextParams = {}): string {
  return texts[key].replace(PARAMETER, (whole, name: string) => valueOf(params, name) ?? whole);
}
