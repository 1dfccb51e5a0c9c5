import { KEY_SOURCE_BYTES, PASSWORD_MAX_LENGTH } from './settings';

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

const encoder = new TextEncoder();

/** The length of the password's UTF-8 form, which the key is made from. */
export function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

/**
 * The characters that make up the key: those whose UTF-8 bytes lie wholly
 * within the first KEY_SOURCE_BYTES. The key takes raw bytes, so a character
 * that straddles the limit gives it only a fragment; that fragment is no
 * character and is left out here, which can only rate the key lower.
 */
export function keyCharacters(password: string): string {
  let bytes = 0;
  let end = 0;
  // Code point by code point; a lone surrogate is one, encoded as U+FFFD (3 bytes).
  for (const character of password) {
    bytes += utf8Length(character);
    if (bytes > KEY_SOURCE_BYTES) break;
    end += character.length;
  }
  return password.slice(0, end);
}
