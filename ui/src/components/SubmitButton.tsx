import { Button, Flex } from 'antd';
import { useState } from 'react';
import { MODES, ModeIcon, type Mode } from '../modes';

interface SubmitButtonProps {
  mode: Mode;
  busy: boolean;
  onSubmit: () => void;
  /** Shown beside the busy button only. */
  onCancel: () => void;
  cancelling: boolean;
}

/**
 * The submit button, full width; while a batch runs it shares the row with a
 * cancel button. When the batch ends with the pointer on the cancel button,
 * that button stays, inert, until the pointer leaves it: were the submit button
 * to grow under the pointer at once, a click aimed at "取消" would start a new
 * batch.
 */
export function SubmitButton({ mode, busy, onSubmit, onCancel, cancelling }: SubmitButtonProps) {
  const [pointerOnCancel, setPointerOnCancel] = useState(false);
  const showCancel = busy || pointerOnCancel;
  const cancelActive = busy && !cancelling;

  return (
    <Flex gap="small" className="submit-row">
      <Button
        type="primary"
        size="large"
        block
        className="submit-btn"
        // Named by its text alone, the loading indicator's name left out.
        aria-label={busy ? '处理中...' : MODES[mode].submitText}
        icon={<ModeIcon mode={mode} />}
        loading={busy}
        // The focus stays in the field being typed in: keys still on their way land there.
        onMouseDown={(event) => event.preventDefault()}
        onClick={onSubmit}
      >
        {busy ? '处理中...' : MODES[mode].submitText}
      </Button>
      {showCancel && (
        // The slot, not the button, follows the pointer: a disabled button may get no pointer events.
        <div
          className="cancel-slot"
          onPointerEnter={() => setPointerOnCancel(true)}
          onPointerMove={() => setPointerOnCancel(true)}
          onPointerLeave={() => setPointerOnCancel(false)}
        >
          <Button
            size="large"
            className="cancel-btn"
            aria-label="取消"
            autoInsertSpace={false}
            loading={busy && cancelling}
            disabled={!cancelActive}
            onClick={cancelActive ? onCancel : undefined}
          >
            取消
          </Button>
        </div>
      )}
    </Flex>
  );
}
