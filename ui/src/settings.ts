/** Opened in the system browser when the banner is clicked. */
export const PRODUCT_WEBSITE = 'https://sealdrop.app';

/** Longest password the form accepts, in UTF-16 code units. */
export const PASSWORD_MAX_LENGTH = 32;
