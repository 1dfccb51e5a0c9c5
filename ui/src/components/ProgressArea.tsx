import { Flex, Progress, Typography } from 'antd';
import type { ProgressPayload } from '../host';
import { percentOf } from '../progress';

export function ProgressArea({ progress }: { progress: ProgressPayload }) {
  return (
    <div className="progress-section">
      <Flex justify="space-between" align="center">
        <Typography.Text type="secondary">{`${progress.current} / ${progress.total}`}</Typography.Text>
        <Typography.Text type="secondary" ellipsis style={{ maxWidth: 150 }}>
          {progress.file_name}
        </Typography.Text>
      </Flex>
      <Progress
        percent={percentOf(progress)}
        status="active"
        showInfo={false}
        strokeColor="#e94560"
      />
    </div>
  );
}
