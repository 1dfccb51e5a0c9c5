import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  FolderOutlined,
  MinusCircleOutlined,
} from '@ant-design/icons';
import { Button, Flex, List, Space, Tooltip, Typography } from 'antd';
import type { BatchResult, FileResult } from '../host';
import type { Mode } from '../modes';
import { fileNameOf, renamedOutput } from '../paths';

interface ResultRowProps {
  result: FileResult;
  mode: Mode;
  onReveal: (path: string) => void;
}

/** The output's name when the row shows it: a restored file always, an encrypted one when numbered. */
function shownOutput({ success, input_path, output_path }: FileResult, mode: Mode): string | null {
  if (!success || output_path === '') return null;
  // A restored file's name comes from the container or its content, not from the input's.
  if (mode === 'decrypt') return fileNameOf(output_path);
  return renamedOutput(input_path, output_path);
}

function rowClass({ success, skipped }: FileResult): string {
  if (success) return 'result-success';
  return skipped ? 'result-skipped' : 'result-error';
}

function ResultRow({ result, mode, onReveal }: ResultRowProps) {
  const { success, output_path, message } = result;
  const inputName = fileNameOf(result.input_path);
  const output = shownOutput(result, mode);
  const shown = output === null ? inputName : `${inputName} → ${output}`;
  const kind = rowClass(result);
  return (
    // Read out as one line: the file, then its outcome.
    <List.Item className={kind} aria-label={`${shown}: ${success ? '成功' : message}`}>
      <Typography.Text className="result-file" ellipsis={{ tooltip: shown }}>
        {inputName}
        {output !== null && <span className="result-output">{` → ${output}`}</span>}
      </Typography.Text>
      <Space>
        {success && output_path !== '' && (
          <Tooltip title="打开所在文件夹">
            <Button
              size="small"
              type="text"
              icon={<FolderOutlined aria-hidden />}
              aria-label="打开所在文件夹"
              onClick={() => onReveal(output_path)}
            />
          </Tooltip>
        )}
        <Typography.Text
          className={`result-msg ${kind.replace('result-', '')}`}
          ellipsis={{ tooltip: message }}
        >
          {success ? '成功' : message}
        </Typography.Text>
      </Space>
    </List.Item>
  );
}

interface ResultAreaProps {
  result: BatchResult;
  /** The mode the batch ran in, which may no longer be the form's. */
  mode: Mode;
  onReveal: (path: string) => void;
}

export function ResultArea({ result, mode, onReveal }: ResultAreaProps) {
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
          {result.skip_count > 0 && (
            <Typography.Text
              type="secondary"
              className="results-skipped"
              aria-label={`跳过 ${result.skip_count} 个`}
            >
              <MinusCircleOutlined aria-hidden /> {result.skip_count}
            </Typography.Text>
          )}
        </Space>
      </Flex>
      <List
        size="small"
        className="results-list"
        dataSource={result.results}
        renderItem={(fileResult) => (
          <ResultRow result={fileResult} mode={mode} onReveal={onReveal} />
        )}
      />
    </div>
  );
}
