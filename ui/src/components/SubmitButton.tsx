import { Button, Flex } from 'antd';
import {
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type PointerEvent as ReactPointerEvent,
} from 'react';
import { t } from '../i18n';
import { MODES, ModeIcon, type Mode } from '../modes';

interface SubmitButtonProps {
  mode: Mode;
  busy: boolean;
  onSubmit: () => void;
  /** Shown beside the busy button only. */
  onCancel: () => void;
  cancelling: boolean;
}

interface Area {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const holds = (area: Area, x: number, y: number) =>
  x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;

/**
 * The submit button, full width; while a batch runs it shares the row with a
 * cancel button. The cancel button goes with the batch. When the batch ends
 * with the pointer on it, the submit button grows under the pointer: a click
 * aimed at "取消" would start a new batch. So until the pointer has left the
 * place where "取消" was, a click there starts nothing.
 */
export function SubmitButton({ mode, busy, onSubmit, onCancel, cancelling }: SubmitButtonProps) {
  const cancelArea = useRef<Area | null>(null);
  const pointerOnCancel = useRef(false);
  const [spentCancel, setSpentCancel] = useState<Area | null>(null);

  // Before the browser paints or takes the next click: the place "取消" held goes dead.
  // Set from an effect, not during render: it depends on where the pointer was (a ref).
  useLayoutEffect(() => {
    if (busy) {
      // eslint-disable-next-line react-hooks/set-state-in-effect -- see above
      setSpentCancel(null);
    } else if (pointerOnCancel.current && cancelArea.current) {
      setSpentCancel(cancelArea.current);
    }
    pointerOnCancel.current = false;
  }, [busy]);

  const trackCancel = (event: ReactPointerEvent<HTMLDivElement>) => {
    pointerOnCancel.current = true;
    const { left, top, right, bottom } = event.currentTarget.getBoundingClientRect();
    cancelArea.current = { left, top, right, bottom };
  };

  const leaveSpent = (event: ReactPointerEvent) => {
    if (spentCancel && !holds(spentCancel, event.clientX, event.clientY)) setSpentCancel(null);
  };

  const submitText = busy ? t('submit.busy') : t(MODES[mode].submitText);
  const submit = (event: MouseEvent) => {
    // A keyboard's click (detail 0) is never a misaimed one.
    if (spentCancel && event.detail > 0 && holds(spentCancel, event.clientX, event.clientY)) return;
    onSubmit();
  };

  return (
    <Flex
      gap="small"
      className="submit-row"
      onPointerMove={leaveSpent}
      onPointerLeave={() => setSpentCancel(null)}
    >
      <Button
        type="primary"
        size="large"
        block
        className="submit-btn"
        // Named by its text alone, the loading indicator's name left out.
        aria-label={submitText}
        icon={<ModeIcon mode={mode} />}
        loading={busy}
        // The focus stays in the field being typed in: keys still on their way land there.
        onMouseDown={(event) => event.preventDefault()}
        onClick={submit}
      >
        {submitText}
      </Button>
      {busy && (
        <div
          className="cancel-slot"
          onPointerEnter={trackCancel}
          onPointerMove={trackCancel}
          onPointerLeave={() => (pointerOnCancel.current = false)}
        >
          <Button
            size="large"
            className="cancel-btn"
            aria-label={t('submit.cancel')}
            autoInsertSpace={false}
            loading={cancelling}
            disabled={cancelling}
            onClick={cancelling ? undefined : onCancel}
          >
            {t('submit.cancel')}
          </Button>
        </div>
      )}
    </Flex>
  );
}
