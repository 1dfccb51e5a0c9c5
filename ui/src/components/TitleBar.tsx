import {
  AppstoreOutlined,
  CloseOutlined,
  MinusOutlined,
  MoonOutlined,
  SunOutlined,
} from '@ant-design/icons';
import type { MouseEvent } from 'react';
import {
  closeWindow,
  isMaximized,
  maximizeWindow,
  minimizeWindow,
  unmaximizeWindow,
} from '../host';

// Window operations that fail are not reported: the window simply stays as it is.
const ignoreFailure = () => {};

// A press that starts no drag must not start a text selection either: dragged
// from the title text into the card, it would select the text there.
function keepSelection(event: MouseEvent) {
  if (event.button === 0 && !(event.target as Element).closest('button')) event.preventDefault();
}

async function toggleMaximized(): Promise<void> {
  if (await isMaximized()) await unmaximizeWindow();
  else await maximizeWindow();
}

interface TitleBarProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
}

/**
 * The page's own window frame. Only the bar and its left group carry the drag
 * mark; the host tests the element under the pointer alone, so the icon, the
 * title text and the buttons do not start a drag.
 */
export function TitleBar({ isDark, onThemeChange }: TitleBarProps) {
  return (
    <div className="titlebar" data-sealdrop-drag-region onMouseDown={keepSelection}>
      <div className="titlebar-left" data-sealdrop-drag-region>
        <AppstoreOutlined className="titlebar-icon" />
        <span className="titlebar-title">Norvane文件加密工具</span>
      </div>
      <div className="titlebar-right">
        <button type="button" className="titlebar-btn" onClick={() => onThemeChange(!isDark)}>
          {isDark ? <SunOutlined /> : <MoonOutlined />}
        </button>
        <button
          type="button"
          className="titlebar-btn"
          onClick={() => minimizeWindow().catch(ignoreFailure)}
        >
          <MinusOutlined />
        </button>
        <button
          type="button"
          className="titlebar-btn"
          onClick={() => toggleMaximized().catch(ignoreFailure)}
        >
          <AppstoreOutlined />
        </button>
        <button
          type="button"
          className="titlebar-btn close"
          onClick={() => closeWindow().catch(ignoreFailure)}
        >
          <CloseOutlined />
        </button>
      </div>
    </div>
  );
}
