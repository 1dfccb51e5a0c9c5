import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  FolderOutlined,
  MinusCircleOutlined,
} from '@ant-design/icons';
import { Button, Flex, List, Space, Typography } from 'antd';
import { memo, useMemo } from 'react';
import type { BatchResult, FileResult } from '../host';
import { t, useLanguage } from '../i18n';
import { rowMessage } from '../i18n/coreText';
import type { Mode } from '../modes';
import { rowsInView } from '../outcome';
import { fileNameOf, renamedOutput } from '../paths';
import { ListTooltip } from './ListTooltip';
import { VirtualList } from './VirtualList';

/** A result row's height and the list's most height, as styles.css sets them. */
const ROW_HEIGHT = 40;
const LIST_HEIGHT = 120;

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

// Kept as it is while the list scrolls: only the rows coming into view are made.
const ResultRow = memo(function ResultRow({ result, mode, onReveal }: ResultRowProps) {
  useLanguage(); // the row's words follow a language switch, which its props do not show
  const { success, output_path } = result;
  // The core's words for the row, from its code where the page knows it.
  const message = rowMessage(result);
  const outcome = success ? t('results.rowSucceeded') : message;
  // A file of a folder is named by its path in it; hosts without folders send none.
  const inputName = result.relative_path || fileNameOf(result.input_path);
  const output = shownOutput(result, mode);
  const shown = output === null ? inputName : `${inputName} → ${output}`;
  const kind = rowClass(result);
  return (
    // Read out as one line: the file, then its outcome.
    <List.Item className={kind} aria-label={`${shown}: ${outcome}`}>
      {/* Cut by the stylesheet, so a row scrolling into view measures nothing; the list's
          one tooltip shows the whole text of a cut one. */}
      <span className="ellipsis-text result-file" data-tip={shown} data-tip-when-cut>
        {inputName}
        {output !== null && <span className="result-output">{` → ${output}`}</span>}
      </span>
      <Space>
        {success && output_path !== '' && (
          <Button
            size="small"
            type="text"
            icon={<FolderOutlined aria-hidden />}
            aria-label={t('results.reveal')}
            data-tip={t('results.reveal')}
            onClick={() => onReveal(output_path)}
          />
        )}
        <span
          className={`ellipsis-text result-msg ${kind.replace('result-', '')}`}
          data-tip={message}
          data-tip-when-cut
        >
          {outcome}
        </span>
      </Space>
    </List.Item>
  );
});

interface ResultAreaProps {
  result: BatchResult;
  /** The mode the batch ran in, which may no longer be the form's. */
  mode: Mode;
  onReveal: (path: string) => void;
}

export function ResultArea({ result, mode, onReveal }: ResultAreaProps) {
  const rows = useMemo(() => rowsInView(result.results), [result.results]);
  const leftAlone = result.left_alone_count ?? 0;
  return (
    <div className="results-section">
      <Flex justify="space-between" align="center" className="results-header">
        <Typography.Text strong>{t('results.title')}</Typography.Text>
        <Space>
          <Typography.Text type="success" aria-label={t('results.succeeded', { count: result.success_count })}>
            <CheckCircleOutlined aria-hidden /> {result.success_count}
          </Typography.Text>
          <Typography.Text type="danger" aria-label={t('results.failed', { count: result.fail_count })}>
            <CloseCircleOutlined aria-hidden /> {result.fail_count}
          </Typography.Text>
          {result.skip_count > 0 && (
            <Typography.Text
              type="secondary"
              className="results-skipped"
              aria-label={t('results.skipped', { count: result.skip_count })}
            >
              <MinusCircleOutlined aria-hidden /> {result.skip_count}
            </Typography.Text>
          )}
          {leftAlone > 0 && (
            <Typography.Text type="secondary" className="results-left-alone">
              {t('results.leftAlone', { count: leftAlone })}
            </Typography.Text>
          )}
        </Space>
      </Flex>
      <ListTooltip>
        <VirtualList
          items={rows}
          rowHeight={ROW_HEIGHT}
          viewHeight={LIST_HEIGHT}
          className="results-list"
          itemKey={(_, index) => index}
          renderRow={(fileResult) => <ResultRow result={fileResult} mode={mode} onReveal={onReveal} />}
        />
      </ListTooltip>
    </div>
  );
}
