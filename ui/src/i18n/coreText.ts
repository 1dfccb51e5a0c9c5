// A file's outcome in the page's own words, made from the code the core put
// beside its message. The core's message stays the answer wherever the page
// cannot say the same from the code (no code, a code or step it does not
// know, a parameter missing).
import type { FileResult } from '../host';
import { fillIn, hasText, t } from '.';

/** The code part of a batch row, as the host sends it (older hosts send none). */
type Coded = Pick<FileResult, 'step' | 'code' | 'params' | 'message'>;

function causeText(code: string, params: Readonly<Record<string, unknown>>): string | null {
  const key = `core.${code}`;
  return hasText(key) ? fillIn(t(key), params) : null;
}

/**
 * The row's message. A failed row's text is its step's prefix and then the
 * cause, unless the cause already starts with that prefix.
 */
export function rowMessage({ step, code, params, message }: Coded): string {
  if (typeof code !== 'string') return message;
  const cause = causeText(code, params ?? {});
  if (cause === null) return message;
  if (step === null || step === undefined) return cause;
  const prefixKey = `step.${step}`;
  if (!hasText(prefixKey)) return message;
  const prefix = t(prefixKey);
  return cause.startsWith(prefix) ? cause : prefix + cause;
}
