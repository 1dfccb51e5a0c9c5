// Which language the page starts in. A choice made with the title bar's switch
// is remembered in the page's own storage, as the strong switch is, and wins
// over the user's locale; without one the host's answer decides, and without
// that the page is Chinese. Storage that is missing, full or refused counts as
// no choice, and the switch still works for the session.
import type { Language } from '.';

const STORAGE_KEY = 'sealdrop.language';

function isLanguage(value: unknown): value is Language {
  return value === 'zh' || value === 'en';
}

/** The language remembered from an earlier session, or null when there is none. */
export function readLanguageChoice(): Language | null {
  try {
    const stored = window.localStorage.getItem(STORAGE_KEY);
    return isLanguage(stored) ? stored : null;
  } catch {
    return null;
  }
}

export function rememberLanguageChoice(language: Language) {
  try {
    window.localStorage.setItem(STORAGE_KEY, language);
  } catch {
    // not remembered this time; the choice still holds until the page closes
  }
}

/**
 * The language to start in: the remembered choice, else the one the host's
 * locale names (`hostLanguage`, as the host answered), else Chinese.
 */
export function languageToStartIn(remembered: Language | null, hostLanguage: unknown): Language {
  if (remembered !== null) return remembered;
  return isLanguage(hostLanguage) ? hostLanguage : 'zh';
}

/**
 * The language to start in, asking the host (`askHost`) only when no choice is
 * remembered; Chinese when the host cannot tell.
 */
export async function startingLanguage(askHost: () => Promise<unknown>): Promise<Language> {
  const remembered = readLanguageChoice();
  if (remembered !== null) return remembered;
  try {
    return languageToStartIn(null, await askHost());
  } catch {
    return 'zh';
  }
}
