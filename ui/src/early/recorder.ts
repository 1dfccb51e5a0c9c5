// Records the input given to the prerendered first screen until the page is
// live, for the page to replay in order once it is. The screen stays as it was
// built: no typed character reaches a field, no event reaches the page's
// framework, so hydration finds the markup it rendered. Pointer presses and keys
// keep their other default actions (the focus moves, Tab walks the fields, the
// wheel scrolls), and the host's window drag on the title bar works as ever.
import { placeOf, type Place } from './place';

export type MouseStepType = 'mousedown' | 'mouseup' | 'click' | 'dblclick' | 'auxclick' | 'contextmenu';
export type KeyStepType = 'keydown' | 'keyup';

export type Step =
  | { kind: 'mouse'; type: MouseStepType; target: Place; init: MouseEventInit }
  | { kind: 'key'; type: KeyStepType; init: KeyboardEventInit & { keyCode: number } }
  /** A change a key, a paste or a drop would have made to a field's text. */
  | { kind: 'edit'; inputType: string; data: string }
  /** The focus moved to an element, or (null) left every element. */
  | { kind: 'focus'; target: Place | null }
  /** An event the host sent the page (a drop on the window). */
  | { kind: 'host'; event: string; payload: unknown };

export interface EarlyRecorder {
  /** Records an event of the host's, in its place among the page's input. */
  host(event: string, payload: unknown): void;
  /** Stops recording and hands over what was recorded, oldest first. */
  finish(): Step[];
}

const MOUSE_TYPES: readonly MouseStepType[] = [
  'mousedown',
  'mouseup',
  'click',
  'dblclick',
  'auxclick',
  'contextmenu',
];
const KEY_TYPES: readonly KeyStepType[] = ['keydown', 'keyup'];
// Held back from the page but not recorded: their effect comes with the steps above.
const HELD_TYPES = ['beforeinput', 'input', 'change', 'focusin', 'focusout', 'keypress'] as const;

// The host drags the window from these (see the bridge): their presses are the host's.
function inDragRegion(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const mark = target.getAttribute('data-sealdrop-drag-region');
  return mark !== null && mark !== 'false';
}

function mouseInit(event: MouseEvent): MouseEventInit {
  return {
    bubbles: event.bubbles,
    cancelable: event.cancelable,
    composed: event.composed,
    detail: event.detail,
    view: event.view,
    screenX: event.screenX,
    screenY: event.screenY,
    clientX: event.clientX,
    clientY: event.clientY,
    button: event.button,
    buttons: event.buttons,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
  };
}

function keyInit(event: KeyboardEvent): KeyboardEventInit & { keyCode: number } {
  return {
    bubbles: event.bubbles,
    cancelable: event.cancelable,
    composed: event.composed,
    view: event.view,
    key: event.key,
    code: event.code,
    location: event.location,
    repeat: event.repeat,
    isComposing: event.isComposing,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
    keyCode: event.keyCode,
  };
}

/**
 * Starts recording the input given to the elements under `root`. Listens on
 * the window in the capturing phase, after any listener installed before it
 * (the host's input counting), and stops each event there.
 */
export function startRecorder(root: Element, win: Window = window): EarlyRecorder {
  const steps: Step[] = [];
  let recording = true;

  const onEvent = (event: Event) => {
    const { target } = event;
    if (!(target instanceof Element) || inDragRegion(target)) return;
    const within = root.contains(target);
    // Focus that goes to nothing (a press on the bare page, the window losing focus).
    if (event.type === 'focusout' && (event as FocusEvent).relatedTarget === null && within) {
      event.stopPropagation();
      steps.push({ kind: 'focus', target: null });
      return;
    }
    if (!within) return;
    event.stopPropagation();
    const place = placeOf(target, root);
    if (!place) return;
    if (event instanceof MouseEvent && (MOUSE_TYPES as readonly string[]).includes(event.type))
      steps.push({ kind: 'mouse', type: event.type as MouseStepType, target: place, init: mouseInit(event) });
    else if (event instanceof KeyboardEvent && (KEY_TYPES as readonly string[]).includes(event.type))
      steps.push({ kind: 'key', type: event.type as KeyStepType, init: keyInit(event) });
    else if (event.type === 'focusin') steps.push({ kind: 'focus', target: place });
    else if (event.type === 'beforeinput' && event.cancelable) {
      // The field keeps its text; the page makes the change when it replays this.
      event.preventDefault();
      const input = event as InputEvent;
      const data = input.data ?? input.dataTransfer?.getData('text/plain') ?? '';
      steps.push({ kind: 'edit', inputType: input.inputType, data });
    }
  };

  const types = [...MOUSE_TYPES, ...KEY_TYPES, ...HELD_TYPES];
  for (const type of types) win.addEventListener(type, onEvent, true);

  return {
    host(event, payload) {
      if (recording) steps.push({ kind: 'host', event, payload });
    },
    finish() {
      if (recording) {
        recording = false;
        for (const type of types) win.removeEventListener(type, onEvent, true);
      }
      return steps.splice(0);
    },
  };
}
