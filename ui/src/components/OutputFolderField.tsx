import { FolderOpenOutlined } from '@ant-design/icons';
import { Button, Flex, Input, type InputRef } from 'antd';
import type { Ref } from 'react';
import { t } from '../i18n';
import { FieldError, FieldLabel } from './FieldLabel';

interface OutputFolderFieldProps {
  folder: string;
  error: boolean;
  onPick: () => void;
  inputRef: Ref<InputRef>;
}

export function OutputFolderField({ folder, error, onPick, inputRef }: OutputFolderFieldProps) {
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>{t('folder.label')}</FieldLabel>
      <Input
        ref={inputRef}
        readOnly
        aria-label={t('folder.label')}
        value={folder}
        placeholder={t('folder.prompt')}
        prefix={<FolderOpenOutlined aria-hidden />}
        suffix={
          <Button size="small" type="text" onClick={onPick}>
            {t('folder.pick')}
          </Button>
        }
        className={error ? 'input-field input-error' : 'input-field'}
        status={error ? 'error' : undefined}
      />
      {error && <FieldError>{t('folder.prompt')}</FieldError>}
    </Flex>
  );
}
