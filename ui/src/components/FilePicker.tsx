import { DeleteOutlined, FileAddOutlined, InboxOutlined } from '@ant-design/icons';
import { Button, Flex, List, Typography } from 'antd';
import { t } from '../i18n';
import { fileNameOf } from '../paths';
import { FieldLabel } from './FieldLabel';

interface FilePickerProps {
  files: string[];
  onPick: () => void;
  onRemove: (index: number) => void;
  /** Files are being dragged over the window and a drop would be taken. */
  dragActive: boolean;
}

/** The files group: a drop zone while nothing is selected, else the count and the list. */
export function FilePicker({ files, onPick, onRemove, dragActive }: FilePickerProps) {
  const dragClass = dragActive ? ' drag-active' : '';
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>{t('files.label')}</FieldLabel>
      {files.length === 0 ? (
        <Button className={`drop-zone${dragClass}`} icon={<InboxOutlined aria-hidden />} onClick={onPick}>
          {t('files.pick')}
        </Button>
      ) : (
        <Flex vertical gap="small">
          <Button className="file-btn" icon={<FileAddOutlined aria-hidden />} onClick={onPick}>
            {t('files.count', { count: files.length })}
          </Button>
          <List
            size="small"
            className={`file-list${dragClass}`}
            dataSource={files}
            renderItem={(path, index) => (
              <List.Item className="file-item">
                <Typography.Text className="file-name" ellipsis>
                  {fileNameOf(path)}
                </Typography.Text>
                <Button
                  size="small"
                  type="text"
                  icon={<DeleteOutlined aria-hidden />}
                  aria-label={t('files.remove', { name: fileNameOf(path) })}
                  className="delete-btn"
                  onClick={() => onRemove(index)}
                />
              </List.Item>
            )}
          />
        </Flex>
      )}
    </Flex>
  );
}
