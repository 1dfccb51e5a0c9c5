// One line of text that the stylesheet cuts with an ellipsis, its whole text shown as
// a tooltip while the pointer is over it, when it is cut.
//
// Typography's own ellipsis measures its text as each row mounts; scrolling a long list
// mounts a row or more a frame, so those measurements became long frames. Here nothing
// is measured until the pointer comes over the text.
import { Tooltip } from 'antd';
import { useState, type MouseEvent, type ReactNode } from 'react';

interface EllipsisTextProps {
  className: string;
  /** The whole text, as the tooltip shows it. */
  full: string;
  children: ReactNode;
}

export function EllipsisText({ className, full, children }: EllipsisTextProps) {
  const [cut, setCut] = useState(false);
  const onMouseEnter = ({ currentTarget }: MouseEvent<HTMLSpanElement>) =>
    setCut(currentTarget.scrollWidth > currentTarget.clientWidth);
  return (
    <Tooltip title={cut ? full : undefined}>
      <span className={`ellipsis-text ${className}`} onMouseEnter={onMouseEnter}>
        {children}
      </span>
    </Tooltip>
  );
}
