// Loaded on demand only (see strength.ts): the dictionaries are several times
// the size of the rest of the page.
import { ZxcvbnFactory } from '@zxcvbn-ts/core';
import * as common from '@zxcvbn-ts/language-common';
import * as english from '@zxcvbn-ts/language-en';
import type { StrengthScore } from './strength';

const zxcvbn = new ZxcvbnFactory({
  dictionary: { ...common.dictionary, ...english.dictionary },
  graphs: common.adjacencyGraphs,
  translations: english.translations,
});

export function estimateStrength(password: string): StrengthScore {
  return zxcvbn.check(password).score;
}
