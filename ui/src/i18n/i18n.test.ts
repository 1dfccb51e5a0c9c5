import { afterEach, describe, expect, it } from 'vitest';
import { formatTimeLeft } from '../byteProgress';
import type { FileResult } from '../host';
import { rowMessage } from './coreText';
import { en } from './en';
import { zh } from './zh';
import { fillIn, hasText, setLanguage, t, type Language, type TextKey } from '.';

describe('the string table', () => {
  it.each<[string, Parameters<typeof t>, string]>([
    ['a text without parameters', ['results.title'], '处理结果'],
    ['a number parameter', ['files.count', { count: 3 }], '3 个文件'],
    ['one parameter used twice', ['password.tooLong', { bytes: 32 }], '密码超过 32 字节，只有前 32 字节参与生成密钥'],
    ['a parameter given no value keeps its place', ['files.count'], '{count} 个文件'],
    ['a value that looks like a parameter is not filled again', ['conflict.folder', { folder: '/a/{folder}' }], '位于 /a/{folder}'],
  ])('%s', (_, args, expected) => {
    expect(t(...args)).toBe(expected);
  });

  it.each<[string, Record<string, unknown>, string | null]>([
    ['every parameter given', { os_text: 'Permission denied', errno: 13 }, 'Permission denied (os error 13)'],
    ['one missing', { os_text: 'Permission denied' }, null],
    ['one of a kind that is no text', { os_text: ['Permission denied'], errno: 13 }, null],
    ['a number that is none', { os_text: 'Permission denied', errno: Number.NaN }, null],
    ['one set to null', { os_text: null, errno: 13 }, null],
  ])('fills in a core text only when it can be whole: %s', (_, params, expected) => {
    expect(fillIn(t('core.os_error'), params)).toBe(expected);
  });

  it('knows its own keys only, not those inherited by every object', () => {
    expect(hasText('core.cancelled')).toBe(true);
    expect(hasText('core.toString')).toBe(false);
    expect(hasText('constructor')).toBe(false);
  });
});

const failed = (coded: Partial<FileResult>): FileResult => ({
  input_path: '/in/cat.jpg',
  output_path: '',
  success: false,
  message: 'the host\'s own words',
  skipped: false,
  ...coded,
});

describe('a row shown from its code', () => {
  it.each<[string, Partial<FileResult>, string]>([
    [
      'the step\'s prefix, then the cause with the OS\'s own text as given',
      { step: 'open', code: 'os_error', params: { errno: 2, os_text: 'No such file or directory' } },
      '打开文件失败: No such file or directory (os error 2)',
    ],
    [
      'a cause that already starts with the step\'s prefix is not prefixed twice',
      { step: 'decrypt', code: 'header_rejected', params: {} },
      '解密失败: 密码错误或文件头已损坏',
    ],
    [
      'a cause under another step\'s prefix keeps both',
      { step: 'read', code: 'truncated', params: {} },
      '读取文件失败: 解密失败: 文件不完整',
    ],
    [
      'a parameter of the core\'s own words',
      { step: 'encrypt', code: 'kdf_failed', params: { detail: 'memory cost out of range' } },
      '加密失败: 密钥派生失败: memory cost out of range',
    ],
    ['an outcome with no step', { step: null, code: 'skipped_exists', params: {} }, '已跳过: 文件已存在'],
    ['a cancelled row', { step: null, code: 'cancelled', params: {} }, '已取消'],
    ['no params at all', { step: null, code: 'cancelled' }, '已取消'],
  ])('%s', (_, coded, expected) => {
    expect(rowMessage(failed(coded))).toBe(expected);
  });

  it.each<[string, Partial<FileResult>]>([
    ['a row from a host that sends no code', {}],
    ['a code the page does not know', { step: 'write', code: 'disk_on_fire', params: {} }],
    ['a step the page does not know', { step: 'mail' as FileResult['step'], code: 'corrupt', params: {} }],
    ['a parameter missing', { step: 'open', code: 'os_error', params: { errno: 2 } }],
    ['a code named like an inherited key', { step: null, code: 'toString', params: {} }],
  ])('keeps the host\'s message for %s', (_, coded) => {
    expect(rowMessage(failed(coded))).toBe('the host\'s own words');
  });
});

describe('the English table', () => {
  afterEach(() => setLanguage('zh'));

  const parameters = (text: string) => [
    ...new Set([...text.matchAll(/\{(\w+)(?:\|[^{}]*)?\}/g)].map((match) => match[1])),
  ].sort();

  it('has every Chinese text\'s parameters, no more and no fewer, and no text left empty', () => {
    for (const key of Object.keys(zh) as TextKey[]) {
      expect({ key, parameters: parameters(en[key]) }).toEqual({ key, parameters: parameters(zh[key]) });
      expect(en[key].trim(), key).not.toBe('');
    }
  });

  it.each<[Language, Parameters<typeof t>, string]>([
    ['en', ['files.count', { count: 1 }], '1 file'],
    ['en', ['files.count', { count: 1234 }], '1,234 files'],
    ['en', ['files.count', { count: 0 }], '0 files'],
    ['zh', ['files.count', { count: 1234 }], '1234 个文件'],
    ['en', ['offer.missing', { count: 1 }], 'Left out 1 missing file'],
    ['en', ['outcome.allSucceeded', { count: 2 }], 'All done: 2 files'],
    ['en', ['results.failed', { count: 12_000 }], '12,000 failed'],
    // A count given no value keeps its place, its words too.
    ['en', ['files.count'], '{count} {count|file|files}'],
    ['en', ['password.tooLong', { bytes: 32 }], 'The password is over 32 bytes: only the first 32 bytes make the key'],
  ])('%s: %j', (lang, args, expected) => {
    setLanguage(lang);
    expect(t(...args)).toBe(expected);
  });

  it.each<[Language, number, string]>([
    ['en', 12, '12 s left'],
    ['en', 200, '3 min 20 s left'],
    ['en', 3600, '1 h left'],
    ['en', 3900, '1 h 5 min left'],
    ['zh', 200, '剩余 3 分 20 秒'],
  ])('%s: %i seconds read "%s"', (lang, seconds, expected) => {
    setLanguage(lang);
    expect(formatTimeLeft(seconds)).toBe(expected);
  });

  it('fills in a core text only when its count is a number', () => {
    setLanguage('en');
    expect(fillIn(en['files.count'], { count: 3 })).toBe('3 files');
    expect(fillIn(en['files.count'], { count: '3' })).toBeNull();
    expect(fillIn(en['files.count'], {})).toBeNull();
  });

  it.each<[string, Partial<FileResult>, string]>([
    [
      'the step\'s prefix, then the OS\'s own words',
      { step: 'open', code: 'os_error', params: { errno: 2, os_text: 'No such file or directory' } },
      'Could not open the file: No such file or directory (os error 2)',
    ],
    [
      'a cause under its own step is not prefixed twice',
      { step: 'decrypt', code: 'header_rejected', params: {} },
      'Decryption failed: Wrong password or damaged header',
    ],
    ['a decrypted file\'s type', { step: null, code: 'decrypted', params: { type: 'png' } }, 'Decrypted (png file)'],
  ])('a row in English: %s', (_, coded, expected) => {
    setLanguage('en');
    expect(rowMessage(failed(coded))).toBe(expected);
  });
});
