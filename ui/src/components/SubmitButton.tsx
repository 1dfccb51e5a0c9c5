import { Button } from 'antd';
import { MODES, ModeIcon, type Mode } from '../modes';

interface SubmitButtonProps {
  mode: Mode;
  busy: boolean;
  onSubmit: () => void;
}

export function SubmitButton({ mode, busy, onSubmit }: SubmitButtonProps) {
  return (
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
  );
}
