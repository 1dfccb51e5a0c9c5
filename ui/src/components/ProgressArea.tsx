import { Flex, Progress, Typography } from 'antd';
import type { ProgressPayload } from '../host';
import { percentOf } from '../progress';

interface ProgressAreaProps {
  progress: ProgressPayload;
  /** Bytes, speed and time left, once the batch has reported bytes. */
  bytesLine: string | null;
  /** The bytes done in per cent, once the batch has reported bytes; the bar follows it. */
  bytePercent: number | null;
  /** The current file's key is being derived: no byte moves meanwhile. */
  derivingKey: boolean;
}

export const DERIVING_KEY_TEXT = '正在生成密钥...';

export function ProgressArea({ progress, bytesLine, bytePercent, derivingKey }: ProgressAreaProps) {
  // In the byte line's place, so that the area keeps its height.
  const line = derivingKey ? DERIVING_KEY_TEXT : bytesLine;
  return (
    <div className="progress-section">
      <Flex justify="space-between" align="center">
        <Typography.Text type="secondary">{`${progress.current} / ${progress.total}`}</Typography.Text>
        <Typography.Text type="secondary" ellipsis style={{ maxWidth: 150 }}>
          {progress.file_name}
        </Typography.Text>
      </Flex>
      {line !== null && (
        <Typography.Text type="secondary" className="bytes-line">
          {line}
        </Typography.Text>
      )}
      <Progress
        percent={bytePercent ?? percentOf(progress)}
        status="active"
        showInfo={false}
      />
    </div>
  );
}
