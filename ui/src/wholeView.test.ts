import { describe, expect, it } from 'vitest';
import { wholeView, type Span, type ViewRequest } from './wholeView';

const PAD = 3;
const GAP = 10;

// Groups of these heights stacked in an area with the form's padding and gap.
function stack(heights: number[]): Span[] {
  let top = PAD;
  return heights.map((height) => {
    const span = { top, bottom: top + height };
    top += height + GAP;
    return span;
  });
}

// The form at 400 x 600: the file picker with its list, the output folder,
// the password with its strength meter, the confirmation.
const FORM = stack([174, 62, 84, 62]);
const request = (over: Partial<ViewRequest>): ViewRequest => ({
  groups: FORM,
  room: 250,
  padTop: PAD,
  padBottom: PAD,
  scrollTop: 0,
  ...over,
});
const contentHeight = (groups: Span[]) => groups[groups.length - 1].bottom + PAD;

// What a user sees of each group: whole, out of view, or cut.
function shown(groups: Span[], { height, scrollTop }: { height: number; scrollTop: number }) {
  return groups.map(({ top, bottom }) => {
    if (top >= scrollTop - 0.5 && bottom <= scrollTop + height + 0.5) return 'whole';
    if (bottom <= scrollTop + 0.5 || top >= scrollTop + height - 0.5) return 'out';
    return 'cut';
  });
}

describe('wholeView', () => {
  it.each([
    {
      name: 'everything fits: the area is as tall as the form',
      over: { room: 500 },
      view: { height: 418, scrollTop: 0 },
    },
    {
      name: 'at the top: the groups that fit whole, the next one left out',
      over: { room: 260 },
      view: { height: 252, scrollTop: 0 },
    },
    {
      // A wheel turn stopped where the scroll could go no further, between two group tops.
      name: 'resting between group tops: the group moved partly in becomes the first',
      over: { room: 260, scrollTop: 150 },
      view: { height: 234, scrollTop: 184 },
    },
    {
      name: 'scrolled to the end with room for more: the groups above come back in',
      over: { room: 390, scrollTop: 256 },
      view: { height: 234, scrollTop: 184 },
    },
    {
      name: 'the room shrinks under a view that starts at a group',
      over: { room: 120, scrollTop: 184 },
      view: { height: 68, scrollTop: 184 },
    },
    {
      name: 'the focused group below the view scrolls in whole',
      over: { room: 260, scrollTop: 0, keep: 3 },
      view: { height: 234, scrollTop: 184 },
    },
    {
      name: 'the focused group above the view becomes the first',
      over: { room: 260, scrollTop: 256, keep: 0 },
      view: { height: 252, scrollTop: 0 },
    },
    {
      name: 'a group taller than the room fills it, from its top',
      over: { room: 150, scrollTop: 0 },
      view: { height: 150, scrollTop: 0 },
    },
    {
      name: 'inside a group taller than the room: scrolled through freely, up to its end',
      over: { room: 150, scrollTop: 40 },
      view: { height: 140, scrollTop: 40 },
    },
    {
      // The tall group's end at 177 and the next group's at 249 are in the room; 343 is not.
      name: 'near the end of a group taller than the room: the view stops at a group end',
      over: { groups: stack([174, 62, 84]), room: 150, scrollTop: 120 },
      view: { height: 132, scrollTop: 120 },
    },
    {
      name: 'no groups: the area takes the room',
      over: { groups: [], room: 250, scrollTop: 30 },
      view: { height: 250, scrollTop: 0 },
    },
  ])('$name', ({ over, view }) => {
    expect(wholeView(request(over))).toEqual(view);
  });

  it('gives whole pixels, never cutting into a group', () => {
    const groups = stack([40.4, 22.7, 31.25]);
    const view = wholeView(request({ groups, room: 200 }));
    expect(Number.isInteger(view.height)).toBe(true);
    expect(view.height).toBeGreaterThanOrEqual(groups[2].bottom);
    expect(shown(groups, view)).toEqual(['whole', 'whole', 'whole']);
  });

  // Forms of every shape, rooms of every size, rest positions anywhere.
  it('never cuts a group that fits the room, and each view is reachable and stable', () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    for (let trial = 0; trial < 2000; trial += 1) {
      const groups = stack(Array.from({ length: 1 + Math.floor(random() * 6) }, () => 20 + random() * 180));
      const room = 80 + random() * 420;
      const maxScroll = Math.max(0, contentHeight(groups) - room);
      const scrollTop = Math.round(random() * maxScroll);
      const keep = random() < 0.3 ? Math.floor(random() * groups.length) : undefined;
      const view = wholeView(request({ groups, room, scrollTop, keep }));
      const context = JSON.stringify({ groups, room, scrollTop, keep, view });

      expect(view.height, context).toBeLessThanOrEqual(room);
      expect(view.scrollTop, context).toBeLessThanOrEqual(contentHeight(groups) - view.height + 0.5);
      const seen = shown(groups, view);
      expect(seen, context).not.toEqual(groups.map(() => 'out'));
      groups.forEach((group, index) => {
        if (group.bottom - group.top + 2 * PAD <= room) expect(seen[index], context).not.toBe('cut');
      });
      if (keep !== undefined && groups[keep].bottom - groups[keep].top + 2 * PAD <= room)
        expect(seen[keep], context).toBe('whole');
      // Where it rests, the view stays as it is.
      expect(wholeView(request({ groups, room, scrollTop: view.scrollTop })), context).toEqual(view);
    }
  });
});
