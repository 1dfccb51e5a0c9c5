import {
  DeleteOutlined,
  FileAddOutlined,
  FolderAddOutlined,
  FolderOutlined,
  InboxOutlined,
} from '@ant-design/icons';
import { Button, Flex, List } from 'antd';
import { formatBytes } from '../byteProgress';
import { formatCount } from '../counts';
import { t } from '../i18n';
import { fileNameOf } from '../paths';
import type { FolderLook } from '../useFolderSummaries';
import { FieldLabel } from './FieldLabel';
import { VirtualList } from './VirtualList';

/** A selection row's height and the list's most height, as styles.css sets them. */
const ROW_HEIGHT = 34;
const LIST_HEIGHT = 100;

/** One entry of the selection: a file, or a folder walked whole. */
export interface SelectionItem {
  path: string;
  folder: boolean;
}

interface FilePickerProps {
  /** Folders first, then files, as the batch takes them. */
  items: SelectionItem[];
  onPick: () => void;
  onPickFolders: () => void;
  /** `index` is the item's place in `items`. */
  onRemove: (index: number) => void;
  /** What each folder holds, once the host has counted it. */
  looks: ReadonlyMap<string, FolderLook>;
  /** Files are being dragged over the window and a drop would be taken. */
  dragActive: boolean;
}

/** "照片 · 1,234 个文件 · 4.2 GB" once counted, the name alone before. */
export function folderLine(name: string, look: FolderLook | undefined): string {
  if (!look) return name;
  if ('error' in look) return `${name} · ${look.error}`;
  const { files, bytes } = look.summary;
  return t('folders.summary', { name, files: formatCount(files), size: formatBytes(bytes) });
}

function countText(items: SelectionItem[]): string {
  const folders = items.filter((item) => item.folder).length;
  const files = items.length - folders;
  const parts = folders > 0 ? [t('selection.folders', { count: formatCount(folders) })] : [];
  if (files > 0 || folders === 0) parts.push(t('files.count', { count: files }));
  return parts.join(', ');
}

/** The files group: a drop zone while nothing is selected, else the count and the list. */
export function FilePicker({
  items,
  onPick,
  onPickFolders,
  onRemove,
  looks,
  dragActive,
}: FilePickerProps) {
  const dragClass = dragActive ? ' drag-active' : '';
  const folderButton = (
    <Button
      className="folder-pick-btn"
      icon={<FolderAddOutlined aria-hidden />}
      onClick={onPickFolders}
    >
      {t('folders.pick')}
    </Button>
  );
  return (
    <Flex vertical gap="small" className="form-group">
      <FieldLabel>{t('files.label')}</FieldLabel>
      {items.length === 0 ? (
        <Flex gap="small" className="pickers">
          <Button className={`drop-zone${dragClass}`} icon={<InboxOutlined aria-hidden />} onClick={onPick}>
            {t('files.pick')}
          </Button>
          {folderButton}
        </Flex>
      ) : (
        <Flex vertical gap="small">
          <Flex gap="small" className="pickers">
            <Button className="file-btn" icon={<FileAddOutlined aria-hidden />} onClick={onPick}>
              {countText(items)}
            </Button>
            {folderButton}
          </Flex>
          <VirtualList
            items={items}
            rowHeight={ROW_HEIGHT}
            viewHeight={LIST_HEIGHT}
            className={`file-list${dragClass}`}
            itemKey={(item, index) => `${index}:${item.path}`}
            renderRow={({ path, folder }, index) => {
              // A folder given with a trailing separator is still named by its last part.
              const name = fileNameOf(folder ? path.replace(/(?<=.)[\\/]+$/, '') : path);
              return (
                <List.Item className={folder ? 'file-item folder-item' : 'file-item'}>
                  {folder && <FolderOutlined aria-hidden className="folder-icon" />}
                  {/* Cut by the stylesheet: a row scrolling into view measures nothing. */}
                  <span className="ellipsis-text file-name">
                    {folder ? folderLine(name, looks.get(path)) : name}
                  </span>
                  <Button
                    size="small"
                    type="text"
                    icon={<DeleteOutlined aria-hidden />}
                    aria-label={t(folder ? 'folders.remove' : 'files.remove', { name })}
                    className="delete-btn"
                    onClick={() => onRemove(index)}
                  />
                </List.Item>
              );
            }}
          />
        </Flex>
      )}
    </Flex>
  );
}
