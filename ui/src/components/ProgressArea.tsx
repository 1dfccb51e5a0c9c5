import { Flex, Progress, Typography } from 'antd';
import { formatCount } from '../counts';
import type { ProgressPayload } from '../host';
import { t } from '../i18n';
import { percentOf } from '../progress';

interface ProgressAreaProps {
  /** Null while the selected folders are still being walked. */
  progress: ProgressPayload | null;
  /** Files found so far while the selected folders are walked; null once the work has begun. */
  scanned: number | null;
  /** The batch walks folders: its count reads "第 812 / 1,234 个". */
  countsFiles: boolean;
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

function countShown({ current, total }: ProgressPayload, countsFiles: boolean): string {
  if (!countsFiles) return `${current} / ${total}`;
  return t('progress.fileOf', { current: formatCount(current), total: formatCount(total) });
}

export function ProgressArea({
  progress,
  scanned,
  countsFiles,
  bytesLine,
  bytePercent,
  derivingKey,
}: ProgressAreaProps) {
  if (scanned !== null || progress === null) {
    return (
      <div className="progress-section">
        <Typography.Text type="secondary" className="scan-line">
          {t('scan.progress', { files: formatCount(scanned ?? 0) })}
        </Typography.Text>
        <Progress percent={0} status="active" showInfo={false} />
      </div>
    );
  }
  // In the byte line's place, so that the area keeps its height.
  const line = derivingKey ? t('progress.derivingKey') : bytesLine;
  return (
    <div className="progress-section">
      <Flex justify="space-between" align="center">
        <Typography.Text type="secondary">{countShown(progress, countsFiles)}</Typography.Text>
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
