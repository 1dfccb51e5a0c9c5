// The form's state as a hook: the reducer of formState.ts, with the strong
// switch remembered across sessions.
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef } from 'react';
import { flushSync } from 'react-dom';
import { readStrongChoice, rememberStrongChoice } from '../strongChoice';
import { formReducer, initialForm, type FormEvent, type FormState } from './formState';

/**
 * Keys handled closer together than this are a burst: a fast typist, or keys a
 * busy machine queued and now hands over one after another.
 */
export const TYPING_BURST_MS = 100;

type TypedEvent = Extract<FormEvent, { type: 'passwordChanged' | 'confirmationChanged' }>;

export interface Form {
  form: FormState;
  change: (event: FormEvent) => void;
  /**
   * A field's new text. It reaches the form at once when typing is slow; in a
   * burst only the last text does, once the keys pause, so the screen renders
   * once for the burst instead of once per key (each render would delay the
   * keys queued behind it). The field shows its own text meanwhile.
   */
  typed: (event: TypedEvent) => void;
  /**
   * The form as last rendered, with every text typed so far: a click that
   * waited for keys still on their way reads what they made of it, not what it
   * was when the click came.
   */
  latest: () => FormState;
}

/** `strongAtStart`: the strong switch's first state, when not the remembered one. */
export function useForm(strongAtStart?: boolean): Form {
  const [form, dispatch] = useReducer(formReducer, undefined, () =>
    initialForm(strongAtStart ?? readStrongChoice()),
  );
  const rendered = useRef(form);
  useLayoutEffect(() => {
    rendered.current = form;
  });

  const burst = useRef({
    pending: new Map<TypedEvent['type'], TypedEvent>(),
    lastKeyAt: Number.NEGATIVE_INFINITY,
    timer: undefined as ReturnType<typeof setTimeout> | undefined,
  });
  // What a burst typed goes before anything that comes after it, and anything
  // else the user does (a click, a pick) ends the burst.
  const flushTyped = useCallback(() => {
    const { pending } = burst.current;
    burst.current.lastKeyAt = Number.NEGATIVE_INFINITY;
    clearTimeout(burst.current.timer);
    burst.current.timer = undefined;
    for (const event of pending.values()) dispatch(event);
    pending.clear();
  }, []);
  useEffect(() => () => clearTimeout(burst.current.timer), []);

  const typed = useCallback(
    (event: TypedEvent) => {
      const now = performance.now();
      const state = burst.current;
      const inBurst = now - state.lastKeyAt < TYPING_BURST_MS || state.pending.size > 0;
      state.lastKeyAt = now;
      if (!inBurst) {
        dispatch(event);
        return;
      }
      state.pending.set(event.type, event);
      clearTimeout(state.timer);
      state.timer = setTimeout(flushTyped, TYPING_BURST_MS);
    },
    [flushTyped],
  );

  const change = useCallback(
    (event: FormEvent) => {
      flushTyped();
      if (event.type === 'strongChanged') rememberStrongChoice(event.strong);
      dispatch(event);
    },
    [flushTyped],
  );

  const latest = useCallback(() => {
    if (burst.current.pending.size > 0) flushSync(flushTyped);
    return rendered.current;
  }, [flushTyped]);
  return { form, change, typed, latest };
}
