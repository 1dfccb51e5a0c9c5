import { Flex, type InputRef } from 'antd';
import type { Ref } from 'react';
import { t } from '../i18n';
import { FieldError, FieldLabel } from './FieldLabel';
import { PasswordInput } from './PasswordInput';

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
      <FieldLabel>{t('confirmation.label')}</FieldLabel>
      <PasswordInput
        label={t('confirmation.label')}
        initialValue={confirmation}
        placeholder={t('confirmation.placeholder')}
        error={mismatch}
        onChange={onChange}
        onSubmit={onSubmit}
        inputRef={inputRef}
      />
      {mismatch && <FieldError>{t('confirmation.mismatch')}</FieldError>}
    </Flex>
  );
}
