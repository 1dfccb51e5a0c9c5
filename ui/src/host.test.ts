import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as host from './host';

// The real host module against a fake of the injected bridge object.
const invoke = vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>();
const listen = vi.fn<(event: string, handler: (payload: unknown) => void) => Promise<number>>();
const unlisten = vi.fn<(event: string, id: number) => Promise<void>>();

beforeEach(() => {
  invoke.mockReset().mockResolvedValue(null);
  window.__SEALDROP__ = { invoke, listen, unlisten };
});

afterEach(() => {
  delete window.__SEALDROP__;
});

describe('host module', () => {
  it('invokes the batch commands with their argument object', async () => {
    const answer = { success_count: 1, fail_count: 0, skip_count: 0, results: [] };
    invoke.mockResolvedValueOnce(answer);
    const args: host.BatchArgs = { inputPaths: ['/a.jpg'], outputDir: '/out', key: 'k', conflicts: 'ask' };
    const strong = { ...args, format: 'strong' } as const;
    await expect(host.batchEncryptFiles(strong)).resolves.toEqual(answer);
    expect(invoke).toHaveBeenLastCalledWith('batch_encrypt_files', strong);

    await host.batchDecryptFiles(args);
    expect(invoke).toHaveBeenLastCalledWith('batch_decrypt_files', args);
  });

  it('sends the calls that carry the password by the sealed route when the host has one', async () => {
    const invokeSealed = vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>();
    window.__SEALDROP__ = { invoke, listen, unlisten, invokeSealed };
    const answer = { success_count: 1, fail_count: 0, skip_count: 0, results: [] };
    invokeSealed.mockResolvedValueOnce(answer);
    const args: host.BatchArgs = { inputPaths: ['/a.jpg'], outputDir: '/out', key: 'k', conflicts: 'ask' };
    const strong = { ...args, format: 'strong' } as const;
    await expect(host.batchEncryptFiles(strong)).resolves.toEqual(answer);
    expect(invokeSealed).toHaveBeenLastCalledWith('batch_encrypt_files', strong);
    invokeSealed.mockRejectedValueOnce(new Error('IPC call refused'));
    await expect(host.batchDecryptFiles(args)).rejects.toBe('IPC call refused');
    expect(invokeSealed).toHaveBeenLastCalledWith('batch_decrypt_files', args);
    // The other calls hold no password: they keep to the usual route.
    await host.cancelBatches();
    expect(invokeSealed).toHaveBeenCalledTimes(2);
    expect(invoke.mock.calls).toEqual([['cancel_batches', undefined]]);
  });

  it.each([
    ['minimizeWindow', 'plugin:window|minimize'],
    ['isMaximized', 'plugin:window|is_maximized'],
    ['maximizeWindow', 'plugin:window|maximize'],
    ['unmaximizeWindow', 'plugin:window|unmaximize'],
    ['closeWindow', 'plugin:window|close'],
  ] as const)('%s invokes %s', async (operation, name) => {
    await host[operation]();
    expect(invoke).toHaveBeenCalledWith(name, undefined);
  });

  it('opens the opener service with the url and with a list of one path', async () => {
    await host.openUrl('https://example.org');
    expect(invoke).toHaveBeenLastCalledWith('plugin:opener|open_url', { url: 'https://example.org' });
    await host.revealItemInDir('/out/a.enc');
    expect(invoke).toHaveBeenLastCalledWith('plugin:opener|reveal_item_in_dir', {
      paths: ['/out/a.enc'],
    });
  });

  it.each([
    [null, null],
    ['/one.jpg', ['/one.jpg']],
    [['/a.jpg', '/b.jpg'], ['/a.jpg', '/b.jpg']],
  ])('the files dialog answer %j becomes %j', async (answer, picked) => {
    invoke.mockResolvedValueOnce(answer);
    const filters = [{ name: '加密文件', extensions: ['enc'] }];
    await expect(host.openFilesDialog({ title: 'T', filters })).resolves.toEqual(picked);
    expect(invoke).toHaveBeenCalledWith('plugin:dialog|open', {
      options: { title: 'T', filters, multiple: true },
    });
  });

  it('asks the folder dialog for a directory, in the given folder', async () => {
    invoke.mockResolvedValueOnce('/out');
    await expect(host.openFolderDialog({ title: '选择输出目录' })).resolves.toBe('/out');
    expect(invoke).toHaveBeenCalledWith('plugin:dialog|open', {
      options: { title: '选择输出目录', directory: true },
    });
    await host.openFolderDialog({ title: '选择输出目录', defaultPath: '/home/u' });
    expect(invoke).toHaveBeenLastCalledWith('plugin:dialog|open', {
      options: { title: '选择输出目录', defaultPath: '/home/u', directory: true },
    });
  });

  it('answers a conflict question by its id, and hears the questions under their name', async () => {
    await expect(host.resolveConflict(7, 'keepBoth', true)).resolves.toBeNull();
    expect(invoke).toHaveBeenLastCalledWith('resolve_conflict', {
      id: 7,
      choice: 'keepBoth',
      applyToRest: true,
    });
    invoke.mockRejectedValueOnce('unknown conflict id 7');
    await expect(host.resolveConflict(7, 'skip', false)).rejects.toBe('unknown conflict id 7');

    listen.mockImplementationOnce(async (event, handler) => {
      handler({ id: 3, path: '/out/a.enc', name: 'a.enc' });
      return event === 'file-conflict' ? 9 : -1;
    });
    const asked: host.ConflictPayload[] = [];
    await expect(host.listenConflict((payload) => asked.push(payload))).resolves.toBe(9);
    expect(asked).toEqual([{ id: 3, path: '/out/a.enc', name: 'a.enc' }]);
  });

  it.each([
    ['a text', '解密失败: Data too short', '解密失败: Data too short'],
    ['an Error', new Error('Command x not allowed by ACL'), 'Command x not allowed by ACL'],
  ])('turns a rejection with %s into its text', async (_kind, reason, text) => {
    invoke.mockRejectedValueOnce(reason);
    await expect(host.batchDecryptFiles({ inputPaths: [], outputDir: '', key: '', conflicts: 'ask' })).rejects.toBe(
      text,
    );
  });

  it('rejects every operation when the page runs without the bridge', async () => {
    delete window.__SEALDROP__;
    await expect(host.closeWindow()).rejects.toBe('host bridge unavailable');
    await expect(
      host.batchEncryptFiles({ inputPaths: [], outputDir: '', key: 'k', conflicts: 'ask', format: 'strong' }),
    ).rejects.toBe('host bridge unavailable');
  });

  it('passes each event payload to the handler and unlistens by id', async () => {
    listen.mockImplementationOnce(async (_event, handler) => {
      handler({ current: 1, total: 2, file_name: 'a.jpg', status: 'processing' });
      return 7;
    });
    const seen: host.ProgressPayload[] = [];
    const id = await host.listen('encrypt-progress', (payload) => seen.push(payload));
    expect(id).toBe(7);
    expect(seen).toEqual([{ current: 1, total: 2, file_name: 'a.jpg', status: 'processing' }]);

    await host.unlisten('encrypt-progress', 7);
    expect(unlisten).toHaveBeenCalledWith('encrypt-progress', 7);
  });

  it('cancels the batches with no arguments and answers how many stopped', async () => {
    invoke.mockResolvedValueOnce(2);
    await expect(host.cancelBatches()).resolves.toBe(2);
    expect(invoke).toHaveBeenCalledWith('cancel_batches', undefined);
  });

  it('subscribes to byte counts, key stages and drops under their own names', async () => {
    const handlers = new Map<string, (payload: unknown) => void>();
    listen.mockImplementation(async (event, handler) => {
      handlers.set(event, handler);
      return handlers.size;
    });
    const bytes: host.BytesPayload[] = [];
    const drops: host.DropPayload[] = [];
    await host.listenBytes('decrypt-bytes', (payload) => bytes.push(payload));
    await host.listenDrag('drag-drop', (payload) => drops.push(payload));
    const stages: host.StagePayload[] = [];
    await host.listenStage('encrypt-stage', (payload) => stages.push(payload));

    handlers.get('decrypt-bytes')!({ done_bytes: 5, total_bytes: 9 });
    handlers.get('encrypt-stage')!({ current: 2, total: 3, stage: 'key' });
    expect(stages).toEqual([{ current: 2, total: 3, stage: 'key' }]);
    handlers.get('drag-drop')!({ paths: ['/a.enc'], folders: [] });
    expect(bytes).toEqual([{ done_bytes: 5, total_bytes: 9 }]);
    expect(drops).toEqual([{ paths: ['/a.enc'], folders: [] }]);
  });
});
