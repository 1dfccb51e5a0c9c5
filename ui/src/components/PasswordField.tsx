import { LockOutlined } from '@ant-design/icons';
import { Flex, Input, type InputRef } from 'antd';
import type { Ref } from 'react';
import { MODES, type Mode } from '../modes';
import { limitPassword } from '../password';
import { PASSWORD_MAX_LENGTH } from '../settings';
import { FieldError, FieldLabel } from './FieldLabel';
import { PasswordHints } from './PasswordHints';

interface PasswordFieldProps {
  mode: Mode;
  password: string;
  error: boolean;
  onChange: (password: string) => void;
  inputRef: Ref<InputRef>;
}

export function PasswordField({ mode, password, error, onChange, inputRef }: PasswordFieldProps) {
  return (
    <Flex vertical gap="small">
      <FieldLabel>密码</FieldLabel>
      <Input.Password
        ref={inputRef}
        value={password}
        placeholder={MODES[mode].passwordPlaceholder}
        prefix={<LockOutlined />}
        maxLength={PASSWORD_MAX_LENGTH}
        onChange={(event) => onChange(limitPassword(event.target.value))}
        className={error ? 'input-field input-error' : 'input-field'}
        status={error ? 'error' : undefined}
      />
      {error && <FieldError>{MODES[mode].passwordError}</FieldError>}
      {mode === 'encrypt' && <PasswordHints password={password} />}
    </Flex>
  );
}
