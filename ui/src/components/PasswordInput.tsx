import { LockOutlined } from '@ant-design/icons';
import { Input, type InputRef } from 'antd';
import { useState, type Ref } from 'react';
import { limitPassword } from '../password';
import { PASSWORD_MAX_LENGTH } from '../settings';

interface PasswordInputProps {
  /** The field's name, as read out. */
  label: string;
  /**
   * The text the field starts with. From then on the field keeps its own text
   * and tells `onChange`: a key renders this field alone, whenever the form
   * hears of it.
   */
  initialValue: string;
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
  initialValue,
  placeholder,
  error,
  onChange,
  onSubmit,
  inputRef,
}: PasswordInputProps) {
  const [text, setText] = useState(initialValue);
  return (
    <Input.Password
      ref={inputRef}
      aria-label={label}
      value={text}
      placeholder={placeholder}
      prefix={<LockOutlined aria-hidden />}
      maxLength={PASSWORD_MAX_LENGTH}
      onChange={(event) => {
        const next = limitPassword(event.target.value);
        setText(next);
        onChange(next);
      }}
      onPressEnter={onSubmit}
      className={error ? 'input-field input-error' : 'input-field'}
      status={error ? 'error' : undefined}
    />
  );
}
