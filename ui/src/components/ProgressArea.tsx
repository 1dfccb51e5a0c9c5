import { Flex, Progress, Typography } from 'antd';
import type { ProgressPayload } from '../host';
import { percentOf } from '../progress';

interface ProgressAreaProps {
  progress: ProgressPayload;
  /** Bytes, speed and time left, once the batch has reported bytes. */
  bytesLine: string | null;
  /** The bytes done in per cent, once the batch has reported bytes; the bar follows it. */
  bytePercent: number | null;
}

export function ProgressArea({ progress, bytesLine, bytePercent }: ProgressAreaProps) {
  return (
    <div className="progress-section">
      <Flex justify="space-between" align="center">
        <Typography.Text type="secondary">{`${progress.current} / ${progress.total}`}</Typography.Text>
        <Typography.Text type="secondary" ellipsis style={{ maxWidth: 150 }}>
          {progress.file_name}
        </Typography.Text>
      </Flex>
      {bytesLine !== null && (
        <Typography.Text type="secondary" className="bytes-line">
          {bytesLine}
        </Typography.Text>
      )}
      <Progress
        percent={bytePercent ?? percentOf(progress)}
        status="active"
        showInfo={false}
        strokeColor="#e94560"
      />
    </div>
  );
}
