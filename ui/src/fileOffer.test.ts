import { describe, expect, it } from 'vitest';
import { sortOffer, type FileOffer } from './fileOffer';
import type { Mode } from './modes';

// The one rule for files from every source; the page applies what it returns.
describe('sortOffer', () => {
  const files = (mode: Mode, list: string[], folders: string[] = []) => ({
    warnings: [],
    take: { mode, files: list, folders },
  });

  it.each<[string, FileOffer, Mode, boolean, ReturnType<typeof sortOffer>]>([
    ['a dialog pick brings no folders', { source: 'dialog', paths: ['/a.jpg'] }, 'encrypt', false, { warnings: [], take: { mode: 'encrypt', files: ['/a.jpg'] } }],
    ['a drop in decrypt mode takes containers only', { source: 'drop', paths: ['/a.enc', '/b.jpg'], folders: [] }, 'decrypt', false, files('decrypt', ['/a.enc'])],
    ['a drop with no container', { source: 'drop', paths: ['/b.jpg'], folders: [] }, 'decrypt', false, { warnings: ['请拖入 .enc 文件'], take: null }],
    ['a launch of containers picks decryption', { source: 'launch', paths: ['/x/a.ENC', '/b.enc'], folders: [], missing: 0 }, 'encrypt', false, files('decrypt', ['/x/a.ENC', '/b.enc'])],
    ['a launch of a mix picks encryption', { source: 'launch', paths: ['/a.enc', '/enc'], folders: [], missing: 0 }, 'decrypt', false, files('encrypt', ['/a.enc', '/enc'])],
    ['a launch of folders and containers picks decryption', { source: 'launch', paths: ['/a.enc'], folders: ['/f'], missing: 1 }, 'encrypt', false, { warnings: ['1 个文件不存在，已忽略'], take: { mode: 'decrypt', files: ['/a.enc'], folders: ['/f'] } }],
    ['a launch of folders only picks decryption', { source: 'launch', paths: [], folders: ['/f', '/g'], missing: 0 }, 'encrypt', false, files('decrypt', [], ['/f', '/g'])],
    ['a launch of a folder and another file picks encryption', { source: 'launch', paths: ['/a.jpg'], folders: ['/f'], missing: 0 }, 'decrypt', false, files('encrypt', ['/a.jpg'], ['/f'])],
    ['a drop in decrypt mode takes its folders beside the containers', { source: 'drop', paths: ['/a.jpg', '/b.enc'], folders: ['/f'] }, 'decrypt', false, files('decrypt', ['/b.enc'], ['/f'])],
    ['a drop in decrypt mode of a folder and no container', { source: 'drop', paths: ['/a.jpg'], folders: ['/f'] }, 'decrypt', false, files('decrypt', [], ['/f'])],
    ['a launch while busy says so', { source: 'launch', paths: ['/a.enc'], folders: [], missing: 0 }, 'encrypt', true, { warnings: ['正在处理，请稍后再试'], take: null }],
    ['a drop while busy passes silently', { source: 'drop', paths: ['/a.enc'], folders: [] }, 'encrypt', true, { warnings: [], take: null }],
    ['a dialog answer while busy passes silently', { source: 'dialog', paths: ['/a.jpg'] }, 'encrypt', true, { warnings: [], take: null }],
  ])('%s', (_case, offer, mode, busy, expected) => {
    expect(sortOffer(offer, mode, busy)).toEqual(expected);
  });
});
