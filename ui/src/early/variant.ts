// The first screen the page shows before its script is live depends on the
// language, the colour scheme and the strong switch remembered from the last
// session: the build renders each combination, and the early script picks the
// one this start calls for.
import type { Language } from '../i18n';

export interface FirstScreenVariant {
  language: Language;
  dark: boolean;
  strong: boolean;
}

export const FIRST_SCREEN_VARIANTS: readonly FirstScreenVariant[] = (['zh', 'en'] as const).flatMap(
  (language) =>
    [false, true].flatMap((dark) => [false, true].map((strong) => ({ language, dark, strong }))),
);

/** The id of the `<template>` that holds a variant's markup. */
export function variantTemplateId({ language, dark, strong }: FirstScreenVariant): string {
  return `first-screen-${language}-${dark ? 'dark' : 'light'}-${strong ? 'strong' : 'compatible'}`;
}
