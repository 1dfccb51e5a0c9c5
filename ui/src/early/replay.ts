// Gives the live page the input recorded on its prerendered screen, in the
// order it came, as that input would have reached it: each event dispatched
// where it was given (a key where the focus is now), the framework's updates
// of each step done before the next (`flush`), the text a key would have typed
// put in the focused field, and the default actions the page cancels not done.
import { applyEdit, isTextField } from './edits';
import { resolvePlace } from './place';
import type { Step } from './recorder';

export interface ReplayOptions {
  /** Runs a step and applies the page's updates from it before returning. */
  flush?: (step: () => void) => void;
  /** Hands a recorded host event to the page's listeners. */
  dispatchHost?: (event: string, payload: unknown) => void;
}

export function replaySteps(steps: Step[], root: Element, options: ReplayOptions = {}) {
  const flush = options.flush ?? ((step) => step());
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  if (steps.length === 0) return;

  // The screen moved the focus without the page seeing it: it sees it move now, with its step.
  const focused = doc.activeElement;
  if (focused instanceof view.HTMLElement && focused !== doc.body && root.contains(focused))
    flush(() => focused.blur());

  // A press whose default the page cancels keeps the focus where it was.
  let keepFocus = false;
  // A key whose default the page cancels types nothing and presses no button.
  let keyCancelled = false;
  const activeElement = () => doc.activeElement ?? doc.body;

  for (const step of steps) {
    switch (step.kind) {
      case 'mouse': {
        const target = resolvePlace(step.target, root);
        if (!target) break;
        // A click the keyboard made (Enter or Space on a button) goes with its key.
        if (step.type === 'click' && step.init.detail === 0 && keyCancelled) break;
        const event = new view.MouseEvent(step.type, step.init);
        flush(() => target.dispatchEvent(event));
        if (step.type === 'mousedown') keepFocus = event.defaultPrevented;
        break;
      }
      case 'focus': {
        if (keepFocus) break;
        const target = step.target && resolvePlace(step.target, root);
        if (target instanceof view.HTMLElement || target instanceof view.SVGElement)
          flush(() => target.focus());
        else if (step.target === null) {
          const current = activeElement();
          if (current instanceof view.HTMLElement) flush(() => current.blur());
        }
        break;
      }
      case 'key': {
        const { keyCode, ...init } = step.init;
        const event = new view.KeyboardEvent(step.type, init);
        // Not part of the event's init, but some components still read them.
        Object.defineProperty(event, 'keyCode', { value: keyCode });
        Object.defineProperty(event, 'which', { value: keyCode });
        const target = activeElement();
        flush(() => target.dispatchEvent(event));
        if (step.type === 'keydown') keyCancelled = event.defaultPrevented;
        keepFocus = false;
        break;
      }
      case 'edit': {
        if (keyCancelled) break;
        const field = activeElement();
        if (!isTextField(field)) break;
        flush(() => {
          if (!applyEdit(field, step.inputType, step.data)) return;
          field.dispatchEvent(
            new view.InputEvent('input', { bubbles: true, inputType: step.inputType, data: step.data }),
          );
        });
        break;
      }
      case 'host':
        flush(() => options.dispatchHost?.(step.event, step.payload));
        break;
    }
  }
}
