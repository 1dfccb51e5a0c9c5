import { Flex, type InputRef } from 'antd';
import type { Ref } from 'react';
import { FieldError, FieldLabel } from './FieldLabel';
import { PasswordInput } from './PasswordInput';

export const MISMATCH_ERROR = '两次输入的密码不一致';

interface ConfirmationFieldProps {
  confirmation: string;
  /** A submit found it different from the password. */
  mismatch: boolean;
  onChange: (confirmation: string) => void;
  onSubmit: () => void;
  inputRef: Ref<InputRef>;
}

/** The new password a second time: a typo in it would make the files unrecoverable. */
export function ConfirmationField({
  confirmation,
  mismatch,
  onChange,
  onSubmit,
  inputRef,
}: ConfirmationFieldProps) {
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>确认密码</FieldLabel>
      <PasswordInput
        label="确认密码"
        value={confirmation}
        placeholder="请再次输入密码"
        error={mismatch}
        onChange={onChange}
        onSubmit={onSubmit}
        inputRef={inputRef}
      />
      {mismatch && <FieldError>{MISMATCH_ERROR}</FieldError>}
    </Flex>
  );
}
