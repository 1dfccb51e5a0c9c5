// The height and scroll position of a scroll area that shows only whole groups:
// the view starts at a group's top and ends at a group's bottom, so no group
// is ever cut by its edges. What does not fit lies wholly outside, reached by
// scrolling.

/** A group's top and bottom edge in the area's content, measured at scroll position 0. */
export interface Span {
  top: number;
  bottom: number;
}

export interface ViewRequest {
  /** The area's groups, top to bottom. */
  groups: Span[];
  /** The most height the area may take. */
  room: number;
  /** The area's own padding, shown above the first and below the last group in view. */
  padTop: number;
  padBottom: number;
  /** Where the area rests now. */
  scrollTop: number;
  /** A group that must stay in view (the one holding the focus). */
  keep?: number;
}

export interface View {
  height: number;
  scrollTop: number;
}

// Sub-pixel layout: an edge this close to another counts as on it.
const SLACK_PX = 0.5;

export function wholeView({ groups, room, padTop, padBottom, scrollTop, keep }: ViewRequest): View {
  if (groups.length === 0) return { height: room, scrollTop: 0 };
  const last = groups.length - 1;
  // Whole pixels: a scroll position the engine rounds can only show a little more gap.
  const heightOf = (first: number, end: number) =>
    Math.ceil(groups[end].bottom - groups[first].top + padTop + padBottom - SLACK_PX);
  const fits = (first: number, end: number) => heightOf(first, end) <= room;

  // A group taller than the whole room is scrolled through freely, as far as it fits.
  const viewTop = scrollTop + padTop;
  const under = groups.findIndex((g) => g.top < viewTop - SLACK_PX && viewTop < g.bottom);
  if (under !== -1 && !fits(under, under) && (keep === undefined || keep === under)) {
    // Once its end is in view, the view stops at the last group that ends in the room.
    let end = -1;
    for (let next = under; next <= last; next += 1)
      if (groups[next].bottom + padBottom <= scrollTop + room + SLACK_PX) end = next;
    const height = end === -1 ? room : Math.ceil(groups[end].bottom + padBottom - scrollTop - SLACK_PX);
    return { height: Math.min(room, height), scrollTop };
  }

  // The view starts at the first group that starts in it: one that the last
  // scroll moved partly out at the top goes out wholly, one moved partly in at
  // the bottom (the scroll's aim) comes in.
  let first = groups.findIndex((g) => g.top >= viewTop - SLACK_PX);
  if (first === -1) first = last;
  if (keep !== undefined && keep >= 0 && keep <= last) {
    if (keep < first) first = keep;
    while (first < keep && !fits(first, keep)) first += 1;
  }
  let end = first;
  while (end < last && fits(first, end + 1)) end += 1;
  // No empty room below the last group while groups above it are scrolled out.
  if (end === last) while (first > 0 && fits(first - 1, last)) first -= 1;

  const start = Math.max(0, groups[first].top - padTop);
  if (!fits(first, first)) return { height: room, scrollTop: start };
  return { height: heightOf(first, end), scrollTop: start };
}
