import { PASSWORD_MAX_LENGTH } from './settings';

/**
 * Cuts a password to the length limit. A cut that would leave the first half
 * of a surrogate pair drops it too, so the host never gets a broken character.
 */
export function limitPassword(text: string): string {
  if (text.length <= PASSWORD_MAX_LENGTH) return text;
  const cut = text.slice(0, PASSWORD_MAX_LENGTH);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/** The length of the password's UTF-8 form, which the key is made from. */
export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}
