import { describe, expect, it } from 'vitest';
import { sortOffer, type FileOffer } from './fileOffer';
import type { Mode } from './modes';

// The one rule for files from every source; the page applies what it returns.
describe('sortOffer', () => {
  const files = (mode: Mode, list: string[]) => ({ warnings: [], take: { mode, files: list } });

  it.each<[string, FileOffer, Mode, boolean, ReturnType<typeof sortOffer>]>([
    ['a dialog pick', { source: 'dialog', paths: ['/a.jpg'] }, 'encrypt', false, files('encrypt', ['/a.jpg'])],
    ['a drop in decrypt mode takes containers only', { source: 'drop', paths: ['/a.enc', '/b.jpg'], folders: [] }, 'decrypt', false, files('decrypt', ['/a.enc'])],
    ['a drop with no container', { source: 'drop', paths: ['/b.jpg'], folders: [] }, 'decrypt', false, { warnings: ['请拖入 .enc 文件'], take: null }],
    ['a launch of containers picks decryption', { source: 'launch', paths: ['/x/a.ENC', '/b.enc'], folders: [], missing: 0 }, 'encrypt', false, files('decrypt', ['/x/a.ENC', '/b.enc'])],
    ['a launch of a mix picks encryption', { source: 'launch', paths: ['/a.enc', '/enc'], folders: [], missing: 0 }, 'decrypt', false, files('encrypt', ['/a.enc', '/enc'])],
    ['a folder refuses the whole offer', { source: 'launch', paths: ['/a.enc'], folders: ['/f'], missing: 1 }, 'encrypt', false, { warnings: ['1 个文件不存在，已忽略', '暂不支持文件夹'], take: null }],
    ['a launch while busy says so', { source: 'launch', paths: ['/a.enc'], folders: [], missing: 0 }, 'encrypt', true, { warnings: ['正在处理，请稍后再试'], take: null }],
    ['a drop while busy passes silently', { source: 'drop', paths: ['/a.enc'], folders: [] }, 'encrypt', true, { warnings: [], take: null }],
    ['a dialog answer while busy passes silently', { source: 'dialog', paths: ['/a.jpg'] }, 'encrypt', true, { warnings: [], take: null }],
  ])('%s', (_case, offer, mode, busy, expected) => {
    expect(sortOffer(offer, mode, busy)).toEqual(expected);
  });
});
