// The tabs put their underline under the active tab only once they have
// measured it, after the page is live. The prerendered screen shows before
// then, so the early script puts it where the tabs will: centred under the
// active tab, as wide as the tab.

/** Places each tab underline in `root`; call once its screen is in the page. */
export function placeInkBars(root: Element) {
  for (const bar of root.querySelectorAll<HTMLElement>('.ant-tabs-ink-bar')) {
    const active = bar.parentElement?.querySelector<HTMLElement>(':scope > .ant-tabs-tab-active');
    // Without layout (no window yet) there is nothing to measure.
    if (!active || active.offsetWidth === 0) continue;
    const { offsetLeft: left, offsetWidth: width } = active;
    // Shown in place at once, not slid in from the edge.
    bar.style.transition = 'none';
    bar.style.left = `${left + width / 2}px`;
    bar.style.width = `${width}px`;
    bar.style.transform = 'translateX(-50%)';
    requestAnimationFrame(() => bar.style.removeProperty('transition'));
  }
}
