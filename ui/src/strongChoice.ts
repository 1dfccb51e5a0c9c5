// The strong-container switch is remembered in the page's own storage, so the
// next start writes the same kind of file. Storage that is missing, full or
// refused falls back to the default (off) without a word: the switch still works
// for this session.
const STORAGE_KEY = 'sealdrop.strongContainer';

/** The choice remembered from the last session; off when there is none. */
export function readStrongChoice(): boolean {
  try {
    return window.localStorage.getItem(STORAGE_KEY) === 'on';
  } catch {
    return false;
  }
}

export function rememberStrongChoice(on: boolean) {
  try {
    window.localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // not remembered this time; the choice still holds until the page closes
  }
}
