import { describe, expect, it } from 'vitest';
import { formProblem, formReducer, initialForm, type FormEvent, type FormState } from './formState';

const filled: FormState = {
  ...initialForm(false),
  files: ['/in/a.jpg'],
  outputFolder: '/out',
  password: 'secret',
  confirmation: 'secret',
};
const marked: FormState = { ...filled, folderMissing: true, passwordMissing: true, mismatch: true };
const run = (events: FormEvent[], from: FormState) => events.reduce(formReducer, from);

describe('what keeps a submit from starting', () => {
  it.each<[string, Partial<FormState>, ReturnType<typeof formProblem>]>([
    ['nothing', {}, null],
    ['no files, before anything else', { files: [], outputFolder: '', password: '' }, 'noFiles'],
    ['no folder, before the password', { outputFolder: '', password: '' }, 'noFolder'],
    ['no password', { password: '', confirmation: '' }, 'noPassword'],
    ['a confirmation that differs', { confirmation: 'secreT' }, 'mismatch'],
    ['no confirmation at all', { confirmation: '' }, 'mismatch'],
    ['nothing, when decryption asks for no confirmation', { mode: 'decrypt', confirmation: '' }, null],
    ['nothing, with folders and no files', { files: [], folders: ['/in/photos'] }, null],
  ])('%s', (_, change, problem) => {
    expect(formProblem({ ...filled, ...change })).toBe(problem);
  });
});

describe('the form\'s changes', () => {
  it.each<[string, FormEvent[], FormState, Partial<FormState>]>([
    [
      'a submit marks the field it found wanting',
      [{ type: 'rejected', problem: 'noFolder' }],
      filled,
      { folderMissing: true, passwordMissing: false, mismatch: false },
    ],
    ['a submit with no files marks no field', [{ type: 'rejected', problem: 'noFiles' }], filled, filled],
    [
      'a new password clears its mark and the mismatch',
      [{ type: 'passwordChanged', password: 'other' }],
      marked,
      { password: 'other', passwordMissing: false, mismatch: false, folderMissing: true },
    ],
    [
      'a new confirmation clears the mismatch only',
      [{ type: 'confirmationChanged', confirmation: 'other' }],
      marked,
      { confirmation: 'other', mismatch: false, passwordMissing: true },
    ],
    [
      'a picked folder clears its mark only',
      [{ type: 'folderPicked', folder: '/else' }],
      marked,
      { outputFolder: '/else', folderMissing: false, passwordMissing: true },
    ],
    [
      'the other mode starts with no files and no marks, keeping what was typed',
      [{ type: 'modeChanged', mode: 'decrypt' }],
      marked,
      {
        mode: 'decrypt',
        files: [],
        folderMissing: false,
        passwordMissing: false,
        mismatch: false,
        outputFolder: '/out',
        password: 'secret',
      },
    ],
    [
      'files in the same mode replace the selection and keep the marks',
      [{ type: 'filesTaken', mode: 'encrypt', files: ['/in/b.png'] }],
      marked,
      { files: ['/in/b.png'], folderMissing: true },
    ],
    [
      'files that bring the other mode switch to it, as a tab would',
      [{ type: 'filesTaken', mode: 'decrypt', files: ['/in/b.enc'] }],
      marked,
      { mode: 'decrypt', files: ['/in/b.enc'], folderMissing: false, mismatch: false },
    ],
    [
      'a removed file leaves the others in order',
      [{ type: 'filesTaken', mode: 'encrypt', files: ['/a', '/b', '/c'] }, { type: 'fileRemoved', index: 1 }],
      filled,
      { files: ['/a', '/c'] },
    ],
    [
      'folders that come with files replace both; files from the dialog keep the folders',
      [
        { type: 'filesTaken', mode: 'encrypt', files: ['/a'], folders: ['/f', '/g'] },
        { type: 'filesTaken', mode: 'encrypt', files: ['/b'] },
      ],
      filled,
      { files: ['/b'], folders: ['/f', '/g'] },
    ],
    [
      'picked folders replace the folders and keep the files; one removed leaves the others',
      [
        { type: 'filesTaken', mode: 'encrypt', files: ['/a'], folders: ['/f'] },
        { type: 'foldersPicked', folders: ['/g', '/h', '/i'] },
        { type: 'folderRemoved', index: 1 },
      ],
      filled,
      { files: ['/a'], folders: ['/g', '/i'] },
    ],
    [
      'the other mode starts without folders too',
      [{ type: 'foldersPicked', folders: ['/f'] }, { type: 'modeChanged', mode: 'decrypt' }],
      filled,
      { files: [], folders: [] },
    ],
    ['the strong switch', [{ type: 'strongChanged', strong: true }], filled, { strong: true }],
  ])('%s', (_, events, from, expected) => {
    expect(run(events, from)).toMatchObject(expected);
  });
});
