// Keeps the form's scroll area showing whole groups (a label with its field)
// only: the area takes the height of the groups that fit whole in the room its
// frame leaves, and rests with a group at its top. What does not fit is wholly
// scrolled out, never cut.
import { useEffect, type RefObject } from 'react';
import { wholeView, type Span } from './wholeView';

const GROUP = '.form-group';
// A scroll has come to rest when no scroll event has come for this long
// (engines without the scrollend event).
const REST_MS = 120;

function groupsOf(area: HTMLElement): HTMLElement[] {
  return [...area.querySelectorAll<HTMLElement>(`:scope > ${GROUP}`)];
}

function spansOf(area: HTMLElement, groups: HTMLElement[]): Span[] {
  const origin = area.getBoundingClientRect().top + area.clientTop - area.scrollTop;
  return groups.map((group) => {
    const box = group.getBoundingClientRect();
    return { top: box.top - origin, bottom: box.bottom - origin };
  });
}

// `keep`: a group that must stay in view.
function fit(frame: HTMLElement, area: HTMLElement, keep?: Element | null) {
  const groups = groupsOf(area);
  const style = getComputedStyle(area);
  const kept = keep ? groups.findIndex((group) => group.contains(keep)) : -1;
  const view = wholeView({
    groups: spansOf(area, groups),
    room: frame.clientHeight,
    padTop: parseFloat(style.paddingTop) || 0,
    padBottom: parseFloat(style.paddingBottom) || 0,
    scrollTop: area.scrollTop,
    keep: kept === -1 ? undefined : kept,
  });
  const height = `${view.height}px`;
  if (area.style.height !== height) area.style.height = height;
  if (Math.abs(area.scrollTop - view.scrollTop) > 0.5) area.scrollTop = view.scrollTop;
}

/** `frameRef`: the element whose height is the room; `areaRef`: the scroll area in it. */
export function useWholeGroups(
  frameRef: RefObject<HTMLElement | null>,
  areaRef: RefObject<HTMLElement | null>,
) {
  useEffect(() => {
    const frame = frameRef.current;
    const area = areaRef.current;
    if (!frame || !area || typeof ResizeObserver === 'undefined') return;

    // Size changes are reported after layout and before paint, so no frame shows a cut
    // group. A group that grows while it holds the focus (a hint under the field being
    // typed in) stays in view.
    const sizes = new ResizeObserver((entries) => {
      const focused = document.activeElement;
      const grown = entries.some((entry) => entry.target !== frame && entry.target.contains(focused));
      fit(frame, area, grown ? focused : null);
    });
    const watchGroups = () => {
      sizes.disconnect();
      sizes.observe(frame);
      for (const group of groupsOf(area)) sizes.observe(group);
    };
    watchGroups();
    const groupsChange = new MutationObserver(watchGroups);
    groupsChange.observe(area, { childList: true });

    // At rest after a scroll, the view is made whole again: a wheel or a drag of the
    // scroll bar may stop anywhere.
    let rest = 0;
    const settle = () => {
      window.clearTimeout(rest);
      fit(frame, area);
    };
    const scrolled = () => {
      window.clearTimeout(rest);
      rest = window.setTimeout(settle, REST_MS);
    };
    area.addEventListener('scroll', scrolled, { passive: true });
    area.addEventListener('scrollend', settle);

    // A field that takes the focus (by Tab, or from a submit that found it
    // empty) brings its whole group into view, label included.
    const showFocused = (event: FocusEvent) => fit(frame, area, event.target as Element);
    area.addEventListener('focusin', showFocused);

    return () => {
      area.removeEventListener('focusin', showFocused);
      area.removeEventListener('scrollend', settle);
      area.removeEventListener('scroll', scrolled);
      window.clearTimeout(rest);
      groupsChange.disconnect();
      sizes.disconnect();
    };
  }, [frameRef, areaRef]);
}
