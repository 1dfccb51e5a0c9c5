// One tooltip for a whole list. Its rows mark a part that has a tooltip with `data-tip`
// (the text), and with `data-tip-when-cut` when the text is shown only if the
// stylesheet's ellipsis cuts that part. A tooltip in every row cost a long list long
// frames and memory as rows scrolled into and out of view; this one is made only while
// the pointer is over such a part, over an anchor laid where the part is.
import { Tooltip } from 'antd';
import { useState, type MouseEvent, type ReactNode } from 'react';

interface Tip {
  text: string;
  part: Element;
  place: DOMRect;
}

/** The tooltip a part under the pointer asks for, or null. */
function tipOf(target: EventTarget, area: Element): Omit<Tip, 'place'> | null {
  if (!(target instanceof Element)) return null;
  const part = target.closest('[data-tip]');
  if (!part || !area.contains(part)) return null;
  const text = part.getAttribute('data-tip') ?? '';
  if (text === '') return null;
  if (part.hasAttribute('data-tip-when-cut') && part.scrollWidth <= part.clientWidth) return null;
  return { text, part };
}

export function ListTooltip({ children }: { children: ReactNode }) {
  const [tip, setTip] = useState<Tip | null>(null);
  const onMouseOver = (event: MouseEvent<HTMLDivElement>) => {
    const found = tipOf(event.target, event.currentTarget);
    if (found?.part === tip?.part && found?.text === tip?.text) return;
    setTip(found && { ...found, place: found.part.getBoundingClientRect() });
  };
  const hide = () => setTip(null);
  return (
    // A wheel turn moves the rows from under the tooltip: it goes, and the part that comes
    // under the pointer shows its own.
    <div className="list-tooltip-area" onMouseOver={onMouseOver} onMouseLeave={hide} onWheel={hide}>
      {children}
      {tip && (
        <Tooltip open title={tip.text}>
          <span
            className="list-tooltip-anchor"
            style={{
              left: tip.place.left,
              top: tip.place.top,
              width: tip.place.width,
              height: tip.place.height,
            }}
          />
        </Tooltip>
      )}
    </div>
  );
}
