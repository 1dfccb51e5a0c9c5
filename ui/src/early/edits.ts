// A field's text changed as the engine would change it for an input event of
// the given type: at the field's selection, within its length limit.

type TextField = HTMLInputElement | HTMLTextAreaElement;

const TEXT_TYPES = new Set(['text', 'password', 'search', 'email', 'url', 'tel']);

export function isTextField(element: Element | null): element is TextField {
  if (!element || element.ownerDocument.defaultView === null) return false;
  const view = element.ownerDocument.defaultView;
  if (element instanceof view.HTMLTextAreaElement) return true;
  return element instanceof view.HTMLInputElement && TEXT_TYPES.has(element.type);
}

// The length of the code point that ends (or starts) at `at`.
function codePointBefore(text: string, at: number): number {
  if (at >= 2 && /[\uDC00-\uDFFF]/.test(text[at - 1]) && /[\uD800-\uDBFF]/.test(text[at - 2]))
    return 2;
  return at >= 1 ? 1 : 0;
}
function codePointAfter(text: string, at: number): number {
  if (at + 1 < text.length && /[\uD800-\uDBFF]/.test(text[at]) && /[\uDC00-\uDFFF]/.test(text[at + 1]))
    return 2;
  return at < text.length ? 1 : 0;
}

// The range a deletion removes when nothing is selected.
function deletionRange(type: string, text: string, at: number): [number, number] | null {
  switch (type) {
    case 'deleteContentBackward':
      return [at - codePointBefore(text, at), at];
    case 'deleteContentForward':
      return [at, at + codePointAfter(text, at)];
    case 'deleteWordBackward':
      return [text.slice(0, at).search(/\S*\s*$/), at];
    case 'deleteWordForward': {
      const rest = text.slice(at).match(/^\s*\S*/);
      return [at, at + (rest ? rest[0].length : 0)];
    }
    case 'deleteSoftLineBackward':
    case 'deleteHardLineBackward':
      return [0, at];
    case 'deleteSoftLineForward':
    case 'deleteHardLineForward':
      return [at, text.length];
    default:
      return null;
  }
}

/**
 * Changes the field's text; false when the type is not one a field's text
 * takes this way (undo, formatting) or the field takes no text now.
 */
export function applyEdit(field: TextField, inputType: string, data: string): boolean {
  if (field.readOnly || field.disabled) return false;
  const text = field.value;
  const start = field.selectionStart ?? text.length;
  const end = field.selectionEnd ?? start;
  if (inputType.startsWith('insert')) {
    if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') {
      if (!(field instanceof field.ownerDocument.defaultView!.HTMLTextAreaElement)) return false;
      data = '\n';
    }
    const room = field.maxLength >= 0 ? field.maxLength - (text.length - (end - start)) : Infinity;
    const inserted = [...data].reduce(
      (kept, char) => (kept.length + char.length <= room ? kept + char : kept),
      '',
    );
    if (inserted === '' && start === end) return false;
    field.setRangeText(inserted, start, end, 'end');
    return true;
  }
  if (!inputType.startsWith('delete')) return false;
  const range = start !== end ? [start, end] : deletionRange(inputType, text, start);
  if (!range || range[0] === range[1]) return false;
  field.setRangeText('', range[0], range[1], 'end');
  return true;
}
