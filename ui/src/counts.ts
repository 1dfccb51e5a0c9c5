// Counts as the page prints them: digits grouped by threes with commas ("12,345"),
// whatever the system's locale, as the page's own texts are written.
const GROUPED = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

export function formatCount(count: number): string {
  return GROUPED.format(Number.isFinite(count) && count > 0 ? count : 0);
}
