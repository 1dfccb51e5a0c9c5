import {
  AppstoreOutlined,
  BlockOutlined,
  BorderOutlined,
  CloseOutlined,
  MinusOutlined,
  MoonOutlined,
  SunOutlined,
} from '@ant-design/icons';
import { Modal, Tooltip } from 'antd';
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { MouseEvent, ReactNode } from 'react';
import {
  cancelBatches,
  closeWindow,
  destroyWindow,
  isMaximized,
  maximizeWindow,
  minimizeWindow,
  setWindowLanguage,
  unmaximizeWindow,
} from '../host';
import { setLanguage, t, useLanguage, type Language } from '../i18n';
import { rememberLanguageChoice } from '../i18n/languageChoice';
import { useCloseRequests, useWindowMaximized } from '../windowState';

/** The question a close asks while a batch runs (in Chinese, the page's first language). */
export const QUIT_QUESTION = t('quit.question');

// Window operations that fail are not reported: the window simply stays as it is.
const ignoreFailure = () => {};

/**
 * The title bar's language switch: the page changes at once, the choice is
 * remembered for the next start, and the host titles the window to match.
 */
export function chooseLanguage(next: Language) {
  setLanguage(next);
  rememberLanguageChoice(next);
  (async () => setWindowLanguage(next))().catch(ignoreFailure);
}

// A press that starts no drag must not start a text selection either: dragged
// from the title text into the card, it would select the text there.
function keepSelection(event: MouseEvent) {
  if (event.button === 0 && !(event.target as Element).closest('button')) event.preventDefault();
}

async function toggleMaximized(): Promise<void> {
  if (await isMaximized()) await unmaximizeWindow();
  else await maximizeWindow();
}

interface WindowButtonProps {
  label: string;
  className?: string;
  onClick: () => void;
  children: ReactNode;
}

/** One window button: its name is read out and shown as its tooltip. */
function WindowButton({ label, className = 'titlebar-btn', onClick, children }: WindowButtonProps) {
  return (
    <Tooltip title={label} placement="bottom" mouseEnterDelay={0.5}>
      <button type="button" className={className} aria-label={label} onClick={onClick}>
        {children}
      </button>
    </Tooltip>
  );
}

/**
 * Every request to close the window (the close button, the window manager)
 * comes here. While a batch runs the user is asked first: "继续" leaves it
 * running, "退出" stops it and closes the window.
 */
function useCloseGuard(batchRunning: boolean) {
  const [asking, setAsking] = useState(false);
  const running = useRef(batchRunning);
  useLayoutEffect(() => {
    running.current = batchRunning;
  });
  const onCloseRequest = useCallback(() => {
    if (running.current) setAsking(true);
    else destroyWindow().catch(ignoreFailure);
  }, []);
  useCloseRequests(onCloseRequest);

  // The stop goes out first and the close right after it, without waiting for its
  // answer: a batch deriving a key answers late, and the host stops (and waits for)
  // whatever still runs once the window is gone.
  const quit = () => {
    cancelBatches().catch(() => 0);
    destroyWindow().catch(() => setAsking(false));
  };
  const question = (
    <Modal
      open={asking}
      title={t('quit.question')}
      okText={t('quit.quit')}
      cancelText={t('quit.stay')}
      // The library would space out two-character labels: the texts stay as they are.
      okButtonProps={{ danger: true, autoInsertSpace: false }}
      cancelButtonProps={{ autoFocus: true, autoInsertSpace: false }}
      closable={false}
      mask={{ closable: false }}
      onOk={quit}
      onCancel={() => setAsking(false)}
    />
  );
  return question;
}

interface TitleBarProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
  /** A batch of this window is running: closing asks first. */
  batchRunning?: boolean;
}

/**
 * The page's own window frame. The host tests the element under the pointer
 * alone, so every part of the left group carries the drag mark itself: the
 * bar, the group, the mark (its drawing lets the pointer through to it) and the
 * title text. The buttons do not.
 */
export function TitleBar({ isDark, onThemeChange, batchRunning = false }: TitleBarProps) {
  const maximized = useWindowMaximized();
  const quitQuestion = useCloseGuard(batchRunning);
  const other: Language = useLanguage() === 'zh' ? 'en' : 'zh';
  return (
    <>
      <div className="titlebar" data-sealdrop-drag-region onMouseDown={keepSelection}>
      <div className="titlebar-left" data-sealdrop-drag-region>
        <AppstoreOutlined className="titlebar-icon" data-sealdrop-drag-region aria-hidden />
        <span className="titlebar-title" data-sealdrop-drag-region>
          {t('titleBar.title')}
        </span>
      </div>
      <div className="titlebar-right" role="group" aria-label={t('titleBar.group')}>
        <WindowButton
          label={isDark ? t('titleBar.toLight') : t('titleBar.toDark')}
          onClick={() => onThemeChange(!isDark)}
        >
          {isDark ? <SunOutlined aria-hidden /> : <MoonOutlined aria-hidden />}
        </WindowButton>
        <WindowButton
          label={t('titleBar.language')}
          className="titlebar-btn titlebar-language"
          onClick={() => chooseLanguage(other)}
        >
          <span lang={other}>{t('titleBar.languageMark')}</span>
        </WindowButton>
        <WindowButton label={t('titleBar.minimize')} onClick={() => minimizeWindow().catch(ignoreFailure)}>
          <MinusOutlined aria-hidden />
        </WindowButton>
        <WindowButton
          label={maximized ? t('titleBar.restore') : t('titleBar.maximize')}
          onClick={() => toggleMaximized().catch(ignoreFailure)}
        >
          {maximized ? <BlockOutlined aria-hidden /> : <BorderOutlined aria-hidden />}
        </WindowButton>
        <WindowButton
          label={t('titleBar.close')}
          className="titlebar-btn close"
          onClick={() => closeWindow().catch(ignoreFailure)}
        >
          <CloseOutlined aria-hidden />
        </WindowButton>
      </div>
      </div>
      {quitQuestion}
    </>
  );
}
