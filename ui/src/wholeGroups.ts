// Keeps the form's scroll area from showing a field cut in half: a group (a
// label with its field) that the area shows only in part is hidden until it is
// scrolled wholly into view.
import { useEffect, type RefObject } from 'react';

const GROUP = '.form-group';
const CUT_OFF = 'cut-off';
// Sub-pixel layout may put a whole group a fraction of a pixel over the edge.
const SLACK_PX = 0.5;

function markGroups(area: HTMLElement) {
  const view = area.getBoundingClientRect();
  for (const group of area.querySelectorAll(`:scope > ${GROUP}`)) {
    const box = group.getBoundingClientRect();
    // A group taller than the whole area can never be whole: it is shown as far as it fits.
    const tooTall = box.height > view.height;
    const whole = box.top >= view.top - SLACK_PX && box.bottom <= view.bottom + SLACK_PX;
    const overlaps = box.bottom > view.top && box.top < view.bottom;
    group.classList.toggle(CUT_OFF, !(whole || (tooTall && overlaps)));
  }
}

export function useWholeGroups(areaRef: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const area = areaRef.current;
    if (!area || typeof ResizeObserver === 'undefined') return;

    // Size changes are reported after layout and before paint, so no frame shows a cut
    // group; the area may re-snap its scroll position after that without a scroll event,
    // so the groups are looked at once more in the next frame.
    let frame = 0;
    const update = () => {
      markGroups(area);
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => markGroups(area));
    };
    const sizes = new ResizeObserver(update);
    const watchGroups = () => {
      sizes.disconnect();
      sizes.observe(area);
      for (const group of area.querySelectorAll(`:scope > ${GROUP}`)) sizes.observe(group);
      update();
    };
    watchGroups();
    const groupsChange = new MutationObserver(watchGroups);
    groupsChange.observe(area, { childList: true });
    area.addEventListener('scroll', update, { passive: true });

    // A field that takes the focus (by Tab, or from a submit that found it
    // empty) brings its whole group into view, label included.
    const showFocused = (event: FocusEvent) => {
      const group = (event.target as Element).closest(GROUP);
      // (Test documents may lack scrollIntoView.)
      if (group && area.contains(group)) group.scrollIntoView?.({ block: 'nearest' });
    };
    area.addEventListener('focusin', showFocused);

    return () => {
      area.removeEventListener('focusin', showFocused);
      area.removeEventListener('scroll', update);
      groupsChange.disconnect();
      sizes.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [areaRef]);
}
