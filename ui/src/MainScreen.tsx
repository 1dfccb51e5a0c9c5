import { Card, Flex, message, type InputRef } from 'antd';
import { useCallback, useRef, useState } from 'react';
import { addSample, byteLine, type ByteTrack } from './byteProgress';
import { FilePicker } from './components/FilePicker';
import { Header } from './components/Header';
import { ModeTabs } from './components/ModeTabs';
import { OutputFolderField } from './components/OutputFolderField';
import { PasswordField } from './components/PasswordField';
import { ProgressArea } from './components/ProgressArea';
import { ResultArea } from './components/ResultArea';
import { SubmitButton } from './components/SubmitButton';
import { TitleBar } from './components/TitleBar';
import { sortDrop } from './drop';
import {
  cancelBatches,
  errorText,
  openFilesDialog,
  openFolderDialog,
  type BatchResult,
  type BytesPayload,
  type DropPayload,
  type ProgressPayload,
} from './host';
import { MODES, type Mode } from './modes';
import { useBytesEvents, useDragEvents, useProgressEvents } from './useHostEvents';

interface MainScreenProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
}

export function MainScreen({ isDark, onThemeChange }: MainScreenProps) {
  const [mode, setMode] = useState<Mode>('encrypt');
  const [selectedFiles, setSelectedFiles] = useState<string[]>([]);
  const [outputFolder, setOutputFolder] = useState('');
  const [password, setPassword] = useState('');
  const [batchResult, setBatchResult] = useState<BatchResult | null>(null);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ProgressPayload | null>(null);
  const [folderError, setFolderError] = useState(false);
  const [passwordError, setPasswordError] = useState(false);
  const [byteTrack, setByteTrack] = useState<ByteTrack | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [dragOver, setDragOver] = useState(false);

  // Set synchronously, so a second click before the next render cannot start a second batch.
  const busyRef = useRef(false);
  const batchStartedAt = useRef(0);
  const cancellingRef = useRef(false);
  const folderInputRef = useRef<InputRef>(null);
  const passwordInputRef = useRef<InputRef>(null);
  const [toast, toastHolder] = message.useMessage();

  useProgressEvents(setProgress);

  // Counts that arrive while no batch of this page runs are not shown.
  const trackBytes = useCallback(({ done_bytes, total_bytes }: BytesPayload) => {
    if (!busyRef.current) return;
    const sample = { at: performance.now(), doneBytes: done_bytes };
    setByteTrack((track) =>
      addSample(
        track ?? { startedAt: batchStartedAt.current, totalBytes: total_bytes, samples: [] },
        total_bytes,
        sample,
      ),
    );
  }, []);
  useBytesEvents(trackBytes);

  const takeDrop = (payload: DropPayload) => {
    if (busyRef.current) return;
    const outcome = sortDrop(payload, mode);
    if (outcome === null) return;
    if ('warning' in outcome) {
      toast.warning(outcome.warning);
      return;
    }
    setSelectedFiles(outcome.files);
    setBatchResult(null);
  };
  useDragEvents({
    onEnter: () => setDragOver(true),
    onLeave: () => setDragOver(false),
    onDrop: (payload) => {
      setDragOver(false);
      takeDrop(payload);
    },
  });

  // A failing dialog is treated like a cancelled one: nothing changes.
  const pickFiles = async () => {
    const { dialogTitle, filters } = MODES[mode];
    const picked = await openFilesDialog({ title: dialogTitle, filters }).catch(() => null);
    if (!picked || picked.length === 0) return;
    setSelectedFiles(picked);
    setBatchResult(null);
  };

  const pickOutputFolder = async () => {
    const picked = await openFolderDialog({ title: '选择输出目录' }).catch(() => null);
    if (!picked) return;
    setOutputFolder(picked);
    setFolderError(false);
  };

  const startBatch = async () => {
    if (busyRef.current) return;
    if (selectedFiles.length === 0) {
      void pickFiles();
      return;
    }
    if (outputFolder === '') {
      setFolderError(true);
      folderInputRef.current?.focus();
      return;
    }
    if (password === '') {
      setPasswordError(true);
      passwordInputRef.current?.focus();
      return;
    }

    busyRef.current = true;
    batchStartedAt.current = performance.now();
    setBusy(true);
    setProgress(null);
    setByteTrack(null);
    try {
      const result = await MODES[mode].runBatch({
        inputPaths: selectedFiles,
        outputDir: outputFolder,
        key: password,
      });
      setBatchResult(result);
      if (result.fail_count > 0) {
        toast.warning(`完成: 成功 ${result.success_count} 个, 失败 ${result.fail_count} 个`);
      } else {
        toast.success(`全部成功: ${result.success_count} 个文件`);
      }
    } catch (reason) {
      toast.error(`错误: ${errorText(reason)}`);
    } finally {
      busyRef.current = false;
      setBusy(false);
      setProgress(null);
      setByteTrack(null);
    }
  };

  // The batch answers as usual, its stopped items marked as cancelled; a
  // failed cancel leaves it running and is not reported.
  const cancelBatch = async () => {
    if (cancellingRef.current) return;
    cancellingRef.current = true;
    setCancelling(true);
    await cancelBatches().catch(() => 0);
    cancellingRef.current = false;
    setCancelling(false);
  };

  const changeMode = (next: Mode) => {
    setMode(next);
    setSelectedFiles([]);
    setBatchResult(null);
    setFolderError(false);
    setPasswordError(false);
  };

  const removeFile = useCallback((index: number) => {
    setSelectedFiles((files) => files.filter((_, i) => i !== index));
  }, []);

  const changePassword = (next: string) => {
    setPassword(next);
    setPasswordError(false);
  };

  return (
    <div className={isDark ? 'app-container dark' : 'app-container'}>
      {toastHolder}
      <TitleBar isDark={isDark} onThemeChange={onThemeChange} />
      <Card className="main-card">
        <Flex vertical gap="middle" className="card-content">
          <Header mode={mode} />
          <ModeTabs mode={mode} onChange={changeMode} />
          <div className="form-section">
            <FilePicker
              files={selectedFiles}
              onPick={pickFiles}
              onRemove={removeFile}
              dragActive={dragOver && !busy}
            />
            <OutputFolderField
              folder={outputFolder}
              error={folderError}
              onPick={pickOutputFolder}
              inputRef={folderInputRef}
            />
            <PasswordField
              mode={mode}
              password={password}
              error={passwordError}
              onChange={changePassword}
              inputRef={passwordInputRef}
            />
          </div>
          <div className="bottom-section">
            {progress && (
              <ProgressArea progress={progress} bytesLine={byteTrack && byteLine(byteTrack)} />
            )}
            {batchResult && <ResultArea result={batchResult} />}
            <SubmitButton
              mode={mode}
              busy={busy}
              onSubmit={startBatch}
              onCancel={cancelBatch}
              cancelling={cancelling}
            />
          </div>
        </Flex>
      </Card>
    </div>
  );
}
