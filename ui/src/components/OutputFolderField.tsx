import { FolderOpenOutlined } from '@ant-design/icons';
import { Button, Flex, Input, type InputRef } from 'antd';
import type { Ref } from 'react';
import { FieldError, FieldLabel } from './FieldLabel';

const FOLDER_PROMPT = '请选择加密后存储文件夹';

interface OutputFolderFieldProps {
  folder: string;
  error: boolean;
  onPick: () => void;
  inputRef: Ref<InputRef>;
}

export function OutputFolderField({ folder, error, onPick, inputRef }: OutputFolderFieldProps) {
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>输出文件夹</FieldLabel>
      <Input
        ref={inputRef}
        readOnly
        aria-label="输出文件夹"
        value={folder}
        placeholder={FOLDER_PROMPT}
        prefix={<FolderOpenOutlined aria-hidden />}
        suffix={
          <Button size="small" type="text" onClick={onPick}>
            选择
          </Button>
        }
        className={error ? 'input-field input-error' : 'input-field'}
        status={error ? 'error' : undefined}
      />
      {error && <FieldError>{FOLDER_PROMPT}</FieldError>}
    </Flex>
  );
}
