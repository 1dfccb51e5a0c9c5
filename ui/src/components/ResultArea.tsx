import { CheckCircleOutlined, CloseCircleOutlined, FolderOutlined } from '@ant-design/icons';
import { Button, Flex, List, Space, Tooltip, Typography } from 'antd';
import { revealItemInDir, type BatchResult, type FileResult } from '../host';
import { fileNameOf, renamedOutput } from '../paths';

function reveal(path: string) {
  revealItemInDir(path).catch(() => {});
}

function ResultRow({ result }: { result: FileResult }) {
  const { success, output_path, message } = result;
  const inputName = fileNameOf(result.input_path);
  // An output numbered to keep an earlier one of the batch shows its real name.
  const renamed = success ? renamedOutput(result.input_path, output_path) : null;
  const shown = renamed === null ? inputName : `${inputName} → ${renamed}`;
  return (
    // Read out as one line: the file, then its outcome.
    <List.Item
      className={success ? 'result-success' : 'result-error'}
      aria-label={`${shown}: ${success ? '成功' : message}`}
    >
      <Typography.Text className="result-file" ellipsis={{ tooltip: shown }}>
        {inputName}
        {renamed !== null && <span className="result-output">{` → ${renamed}`}</span>}
      </Typography.Text>
      <Space>
        {success && output_path !== '' && (
          <Tooltip title="打开所在文件夹">
            <Button
              size="small"
              type="text"
              icon={<FolderOutlined aria-hidden />}
              aria-label="打开所在文件夹"
              onClick={() => reveal(output_path)}
            />
          </Tooltip>
        )}
        <Typography.Text
          className={success ? 'result-msg success' : 'result-msg error'}
          ellipsis={{ tooltip: message }}
        >
          {success ? '成功' : message}
        </Typography.Text>
      </Space>
    </List.Item>
  );
}

export function ResultArea({ result }: { result: BatchResult }) {
  return (
    <div className="results-section">
      <Flex justify="space-between" align="center" className="results-header">
        <Typography.Text strong>处理结果</Typography.Text>
        <Space>
          <Typography.Text type="success" aria-label={`成功 ${result.success_count} 个`}>
            <CheckCircleOutlined aria-hidden /> {result.success_count}
          </Typography.Text>
          <Typography.Text type="danger" aria-label={`失败 ${result.fail_count} 个`}>
            <CloseCircleOutlined aria-hidden /> {result.fail_count}
          </Typography.Text>
        </Space>
      </Flex>
      <List
        size="small"
        className="results-list"
        dataSource={result.results}
        renderItem={(fileResult) => <ResultRow result={fileResult} />}
      />
    </div>
  );
}
