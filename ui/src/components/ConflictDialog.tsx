import { Button, Checkbox, Flex, Modal, Typography } from 'antd';
import { useState } from 'react';
import type { ConflictChoice, ConflictPayload } from '../host';
import { t } from '../i18n';
import { folderOf } from '../paths';

interface ConflictDialogProps {
  conflict: ConflictPayload;
  onAnswer: (choice: ConflictChoice, applyToRest: boolean) => void;
}

/**
 * Asks what to do with a file that already exists where the batch would write.
 * The batch waits for the answer, so the question can only be answered, not
 * dismissed. Mounted once per question: the checkbox starts clear each time.
 */
export function ConflictDialog({ conflict, onAnswer }: ConflictDialogProps) {
  const [applyToRest, setApplyToRest] = useState(false);
  const answer = (choice: ConflictChoice) => onAnswer(choice, applyToRest);
  return (
    <Modal
      open
      centered
      width={360}
      className="conflict-dialog"
      title={t('conflict.title')}
      closable={false}
      mask={{ closable: false }}
      keyboard={false}
      footer={
        <Flex vertical gap="middle">
          <Checkbox
            className="conflict-apply-to-rest"
            checked={applyToRest}
            onChange={(event) => setApplyToRest(event.target.checked)}
          >
            {t('conflict.applyToRest')}
          </Checkbox>
          <Flex gap="small" justify="flex-end">
            <Button danger autoInsertSpace={false} className="conflict-replace" onClick={() => answer('replace')}>
              {t('conflict.replace')}
            </Button>
            <Button
              type="primary"
              className="conflict-keep-both"
              autoFocus
              onClick={() => answer('keepBoth')}
            >
              {t('conflict.keepBoth')}
            </Button>
            <Button autoInsertSpace={false} className="conflict-skip" onClick={() => answer('skip')}>
              {t('conflict.skip')}
            </Button>
          </Flex>
        </Flex>
      }
    >
      <Flex vertical gap={4}>
        <Typography.Text strong className="conflict-name">
          {conflict.name}
        </Typography.Text>
        <Typography.Text type="secondary" className="conflict-folder">
          {t('conflict.folder', { folder: folderOf(conflict.path) })}
        </Typography.Text>
      </Flex>
    </Modal>
  );
}
