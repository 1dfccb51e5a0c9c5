import { Flex, type InputRef } from 'antd';
import type { Ref } from 'react';
import { t } from '../i18n';
import { MODES, type Mode } from '../modes';
import { FieldError, FieldLabel } from './FieldLabel';
import { PasswordHints } from './PasswordHints';
import { PasswordInput } from './PasswordInput';

interface PasswordFieldProps {
  mode: Mode;
  password: string;
  error: boolean;
  /** The files are written in the strong container, whose key takes the whole password. */
  strong: boolean;
  onChange: (password: string) => void;
  onSubmit: () => void;
  inputRef: Ref<InputRef>;
}

export function PasswordField({
  mode,
  password,
  error,
  strong,
  onChange,
  onSubmit,
  inputRef,
}: PasswordFieldProps) {
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>{t('password.label')}</FieldLabel>
      <PasswordInput
        label={t('password.label')}
        initialValue={password}
        placeholder={t(MODES[mode].passwordPlaceholder)}
        error={error}
        onChange={onChange}
        onSubmit={onSubmit}
        inputRef={inputRef}
      />
      {error && <FieldError>{t(MODES[mode].passwordError)}</FieldError>}
      {mode === 'encrypt' && <PasswordHints password={password} wholePassword={strong} />}
    </Flex>
  );
}
