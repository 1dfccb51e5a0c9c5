// The estimator itself, run inside the strength worker (see strength.ts): the
// dictionaries are several times the size of the rest of the page, and building
// them takes a second or more.
import { ZxcvbnFactory } from '@zxcvbn-ts/core';
import * as common from '@zxcvbn-ts/language-common';
import * as english from '@zxcvbn-ts/language-en';

export type StrengthScore = 0 | 1 | 2 | 3 | 4;

/** What the page asks the worker, and what it answers. */
export interface StrengthRequest {
  id: number;
  password: string;
}
export interface StrengthAnswer {
  id: number;
  score: StrengthScore;
}

let zxcvbn: ZxcvbnFactory | null = null;

export function estimateStrength(password: string): StrengthScore {
  zxcvbn ??= new ZxcvbnFactory({
    dictionary: { ...common.dictionary, ...english.dictionary },
    graphs: common.adjacencyGraphs,
    translations: english.translations,
  });
  return zxcvbn.check(password).score;
}

export function answer({ id, password }: StrengthRequest): StrengthAnswer {
  return { id, score: estimateStrength(password) };
}
