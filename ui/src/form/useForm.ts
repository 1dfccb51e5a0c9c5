// The form's state as a hook: the reducer of formState.ts, with the strong
// switch remembered across sessions.
import { useCallback, useLayoutEffect, useReducer, useRef } from 'react';
import { readStrongChoice, rememberStrongChoice } from '../strongChoice';
import { formReducer, initialForm, type FormEvent, type FormState } from './formState';

export interface Form {
  form: FormState;
  change: (event: FormEvent) => void;
  /**
   * The form as last rendered: a click that waited for keys still on their
   * way reads what they made of it, not what it was when the click came.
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
  const change = useCallback((event: FormEvent) => {
    if (event.type === 'strongChanged') rememberStrongChoice(event.strong);
    dispatch(event);
  }, []);
  const latest = useCallback(() => rendered.current, []);
  return { form, change, latest };
}
