// Where an element sits in the page's root, so that a step recorded on the
// prerendered screen still finds its element if the live page has replaced it.

/** An element and its path of child indices from the root. */
export interface Place {
  node: Element;
  path: number[];
}

export function placeOf(node: Element, root: Element): Place | null {
  const path: number[] = [];
  for (let at: Element = node; at !== root; ) {
    const parent = at.parentElement;
    if (!parent) return null;
    path.unshift(Array.prototype.indexOf.call(parent.children, at));
    at = parent;
  }
  return { node, path };
}

/** The element itself while it is in the page, else what now stands at its path. */
export function resolvePlace(place: Place, root: Element): Element | null {
  if (place.node.isConnected) return place.node;
  let at: Element | undefined = root;
  for (const index of place.path) at = at?.children[index];
  return at ?? null;
}
