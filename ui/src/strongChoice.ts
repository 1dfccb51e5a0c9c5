// The strong-container switch is remembered in the page's own storage, so the
// next start writes the same kind of file. Storage that is missing, full or
// refused falls back to the default (off) without a word: the switch still works
// for this session.
import { useState } from 'react';

const STORAGE_KEY = 'sealdrop.strongContainer';

function readChoice(): boolean {
  try {
    return window.localStorage.getItem(STORAGE_KEY) === 'on';
  } catch {
    return false;
  }
}

function writeChoice(on: boolean) {
  try {
    window.localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off');
  } catch {
    // not remembered this time; the choice still holds until the page closes
  }
}

/** The switch's state, read once at start and written on every change. */
export function useStrongChoice(): [boolean, (on: boolean) => void] {
  const [strong, setStrong] = useState(readChoice);
  const change = (on: boolean) => {
    setStrong(on);
    writeChoice(on);
  };
  return [strong, change];
}
