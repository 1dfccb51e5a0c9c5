// Typing into a field changes the form on every key; the rest of the screen
// should not render again for it. A screen part renders only when its props or
// the page's language change (texts are looked up as they render, so a new
// language must reach it even when its props stay the same).
import {
  createElement,
  memo,
  useCallback,
  useLayoutEffect,
  useRef,
  type ComponentType,
} from 'react';
import { useLanguage } from './i18n';

export function screenPart<P extends object>(Component: ComponentType<P>) {
  function Part(props: P) {
    useLanguage();
    return createElement(Component, props);
  }
  Part.displayName = Component.displayName ?? Component.name;
  return memo(Part);
}

/**
 * A handler whose identity never changes, that calls the one passed at the
 * latest render: a part given it does not render again because its parent did.
 */
export function useHandler<A extends unknown[], R>(handler: (...args: A) => R) {
  const latest = useRef(handler);
  useLayoutEffect(() => {
    latest.current = handler;
  });
  return useCallback((...args: A) => latest.current(...args), []);
}
