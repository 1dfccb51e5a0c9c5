import { Flex, Progress, Typography } from 'antd';
import type { ProgressPayload } from '../host';
import { t } from '../i18n';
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

/** What the file slot shows: the file, or before the first and after the last the page's own word. */
function fileShown({ status, file_name }: ProgressPayload): string {
  if (status === 'starting') return t('progress.preparing');
  if (status === 'complete') return t('progress.complete');
  return file_name;
}

export function ProgressArea({ progress, bytesLine, bytePercent, derivingKey }: ProgressAreaProps) {
  // In the byte line's place, so that the area keeps its height.
  const line = derivingKey ? t('progress.derivingKey') : bytesLine;
  return (
    <div className="progress-section">
      <Flex justify="space-between" align="center">
        <Typography.Text type="secondary">{`${progress.current} / ${progress.total}`}</Typography.Text>
        <Typography.Text type="secondary" ellipsis style={{ maxWidth: 150 }}>
          {fileShown(progress)}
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
