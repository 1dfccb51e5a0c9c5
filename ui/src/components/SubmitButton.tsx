import { Button, Flex } from 'antd';
import { MODES, ModeIcon, type Mode } from '../modes';

interface SubmitButtonProps {
  mode: Mode;
  busy: boolean;
  onSubmit: () => void;
  /** Shown beside the busy button only. */
  onCancel: () => void;
  cancelling: boolean;
}

/** The submit button, full width; while a batch runs it shares the row with a cancel button. */
export function SubmitButton({ mode, busy, onSubmit, onCancel, cancelling }: SubmitButtonProps) {
  return (
    <Flex gap="small" className="submit-row">
      <Button
        type="primary"
        size="large"
        block
        className="submit-btn"
        icon={<ModeIcon mode={mode} />}
        loading={busy}
        onClick={onSubmit}
      >
        {busy ? '处理中...' : MODES[mode].submitText}
      </Button>
      {busy && (
        <Button
          size="large"
          className="cancel-btn"
          autoInsertSpace={false}
          loading={cancelling}
          disabled={cancelling}
          onClick={onCancel}
        >
          取消
        </Button>
      )}
    </Flex>
  );
}
