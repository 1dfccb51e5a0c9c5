import { Button, Checkbox, Flex, Modal, Typography } from 'antd';
import { useState } from 'react';
import type { ConflictChoice, ConflictPayload } from '../host';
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
      title="文件已存在"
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
            对其余冲突执行相同操作
          </Checkbox>
          <Flex gap="small" justify="flex-end">
            <Button danger autoInsertSpace={false} className="conflict-replace" onClick={() => answer('replace')}>
              替换
            </Button>
            <Button
              type="primary"
              className="conflict-keep-both"
              autoFocus
              onClick={() => answer('keepBoth')}
            >
              保留两者
            </Button>
            <Button autoInsertSpace={false} className="conflict-skip" onClick={() => answer('skip')}>
              跳过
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
          {`位于 ${folderOf(conflict.path)}`}
        </Typography.Text>
      </Flex>
    </Modal>
  );
}
