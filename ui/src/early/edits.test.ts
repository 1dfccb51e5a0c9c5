import { describe, expect, it } from 'vitest';
import { applyEdit } from './edits';

function field(value: string, start: number, end = start, maxLength?: number) {
  const input = document.createElement('input');
  input.type = 'password';
  if (maxLength !== undefined) input.maxLength = maxLength;
  input.value = value;
  input.setSelectionRange(start, end);
  return input;
}

describe('a recorded edit applied to a field', () => {
  it.each([
    ['typed at the caret', field('abd', 2), 'insertText', 'c', 'abcd', 3],
    ['replacing the selection', field('a123d', 1, 4), 'insertText', 'bc', 'abcd', 3],
    ['pasted, cut to the length limit', field('ab', 2, 2, 4), 'insertFromPaste', 'cdef', 'abcd', 4],
    ['a whole character removed backwards', field('a😀', 3), 'deleteContentBackward', '', 'a', 1],
    ['a whole character removed forwards', field('😀b', 0), 'deleteContentForward', '', 'b', 0],
    ['a word removed backwards', field('one two', 7), 'deleteWordBackward', '', 'one ', 4],
    ['the selection removed', field('abcd', 1, 3), 'deleteContentBackward', '', 'ad', 1],
  ] as const)('%s', (_, input, inputType, data, value, caret) => {
    expect(applyEdit(input, inputType, data)).toBe(true);
    expect(input.value).toBe(value);
    expect(input.selectionStart).toBe(caret);
  });

  it.each([
    ['nothing to remove', field('', 0), 'deleteContentBackward', ''],
    ['no room left', field('abcd', 4, 4, 4), 'insertText', 'e'],
    ['not a change of text', field('ab', 2), 'historyUndo', ''],
  ] as const)('changes nothing with %s', (_, input, inputType, data) => {
    const before = input.value;
    expect(applyEdit(input, inputType, data)).toBe(false);
    expect(input.value).toBe(before);
  });
});
