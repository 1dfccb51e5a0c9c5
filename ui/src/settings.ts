/** Opened in the system browser when the banner is clicked. */
export const PRODUCT_WEBSITE = 'https://sealdrop.app';

/** Longest password the form accepts, in UTF-16 code units. */
export const PASSWORD_MAX_LENGTH = 32;

/** Bytes of the password's UTF-8 form that the key is made from; the rest is ignored. */
export const KEY_SOURCE_BYTES = 32;
