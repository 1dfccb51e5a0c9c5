// A list that puts in the page only the rows in view, and a few around them: a
// selection or a result list of 100,000 rows costs what 20 rows cost. Short lists
// are put in whole. Every row
// has the same height (set by the caller's style), so where each one lies is
// known without measuring it.
import { List } from 'antd';
import { useState, type Key, type ReactNode, type UIEvent } from 'react';

/** Rows put in the page beyond each edge of the view, so a scroll shows no gap. */
const OVERSCAN = 6;

/**
 * Lists up to this long are put in the page whole: they cost little, and every
 * row stays in the document for find and for assistive technology.
 */
export const WHOLE_UP_TO = 500;

/** The rows, `start` inclusive and `end` exclusive, a view at `scrollTop` shows or nearly shows. */
export function rowWindow(
  count: number,
  rowHeight: number,
  viewHeight: number,
  scrollTop: number,
): { start: number; end: number } {
  if (count <= WHOLE_UP_TO) return { start: 0, end: count };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const shown = Math.ceil(viewHeight / rowHeight) + 1;
  const start = Math.max(0, Math.min(first, count) - OVERSCAN);
  const end = Math.min(count, first + shown + OVERSCAN);
  return { start, end: Math.max(start, end) };
}

interface VirtualListProps<T> {
  items: readonly T[];
  /** Every row's height in pixels, as the stylesheet sets it. */
  rowHeight: number;
  /** The most the list's view is high (its style's max-height): the rows in view are counted on it. */
  viewHeight: number;
  className: string;
  itemKey: (item: T, index: number) => Key;
  renderRow: (item: T, index: number) => ReactNode;
}

export function VirtualList<T>({
  items,
  rowHeight,
  viewHeight,
  className,
  itemKey,
  renderRow,
}: VirtualListProps<T>) {
  // The first row in view, not the scroll offset: a scroll within one row changes nothing shown.
  const [firstInView, setFirstInView] = useState(0);
  const { start, end } = rowWindow(items.length, rowHeight, viewHeight, firstInView * rowHeight);
  const onScroll = (event: UIEvent<HTMLDivElement>) =>
    setFirstInView(Math.floor(Math.max(0, event.currentTarget.scrollTop) / rowHeight));
  const rows: Array<{ item: T; index: number }> = [];
  for (let index = start; index < end; index += 1) rows.push({ item: items[index], index });
  return (
    // `data-rows`: the whole list's length, which the rows in the page no longer tell.
    <div className={`virtual-list ${className}`} data-rows={items.length} onScroll={onScroll}>
      {/* The rows out of the page keep their room, so the scroll bar tells the whole list. */}
      <div style={{ paddingTop: start * rowHeight, paddingBottom: (items.length - end) * rowHeight }}>
        <List
          size="small"
          dataSource={rows}
          rowKey={(row) => itemKey(row.item, row.index)}
          renderItem={(row) => renderRow(row.item, row.index)}
        />
      </div>
    </div>
  );
}
