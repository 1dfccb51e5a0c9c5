import { LockOutlined } from '@ant-design/icons';
import { Input, type InputRef } from 'antd';
import type { Ref } from 'react';
import { limitPassword } from '../password';
import { PASSWORD_MAX_LENGTH } from '../settings';

interface PasswordInputProps {
  /** The field's name, as read out. */
  label: string;
  value: string;
  placeholder: string;
  error: boolean;
  onChange: (value: string) => void;
  /** Enter in the field, as in a form (not while an input method is composing). */
  onSubmit: () => void;
  inputRef: Ref<InputRef>;
}

/** A masked field with a show/hide toggle, cut to the password length limit. */
export function PasswordInput({
  label,
  value,
  placeholder,
  error,
  onChange,
  onSubmit,
  inputRef,
}: PasswordInputProps) {
  return (
    <Input.Password
      ref={inputRef}
      aria-label={label}
      value={value}
      placeholder={placeholder}
      prefix={<LockOutlined aria-hidden />}
      maxLength={PASSWORD_MAX_LENGTH}
      onChange={(event) => onChange(limitPassword(event.target.value))}
      onPressEnter={onSubmit}
      className={error ? 'input-field input-error' : 'input-field'}
      status={error ? 'error' : undefined}
    />
  );
}
