// The first screen as markup, in one of its variants: what the build puts in
// the page for the early script to show before the main script is live.
import { StrictMode } from 'react';
import { renderToString } from 'react-dom/server';
import type { FirstScreenVariant } from '../early/variant';
import { setLanguage } from '../i18n';
import { ThemeRoot } from '../ThemeRoot';

export { FIRST_SCREEN_VARIANTS, variantTemplateId } from '../early/variant';

export function renderFirstScreen(variant: FirstScreenVariant): string {
  setLanguage(variant.language);
  return renderToString(
    <StrictMode>
      <ThemeRoot startsDark={variant.dark} startsStrong={variant.strong} />
    </StrictMode>,
  );
}
