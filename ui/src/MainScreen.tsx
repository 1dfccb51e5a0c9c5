import { Card, Flex, message, type InputRef } from 'antd';
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { addSample, byteLine, bytePercent, type ByteTrack } from './byteProgress';
import { ConfirmationField } from './components/ConfirmationField';
import { ConflictDialog } from './components/ConflictDialog';
import { FilePicker } from './components/FilePicker';
import { Header } from './components/Header';
import { ModeTabs } from './components/ModeTabs';
import { OutputFolderField } from './components/OutputFolderField';
import { PasswordField } from './components/PasswordField';
import { ProgressArea } from './components/ProgressArea';
import { ResultArea } from './components/ResultArea';
import { StrongSwitch } from './components/StrongSwitch';
import { SubmitButton } from './components/SubmitButton';
import { TitleBar } from './components/TitleBar';
import { sortOffer, type FileOffer } from './fileOffer';
import {
  cancelBatches,
  errorText,
  openFilesDialog,
  openFolderDialog,
  resolveConflict,
  revealItemInDir,
  type BatchResult,
  type BytesPayload,
  type ConflictChoice,
  type ConflictPayload,
  type ProgressPayload,
  type StagePayload,
} from './host';
import { keysSettled, useKeyWatch } from './keySettle';
import { MODES, type Mode } from './modes';
import { batchOutcome } from './outcome';
import { folderOf } from './paths';
import { useStrongChoice } from './strongChoice';
import { schemeClass } from './theme';
import {
  useBytesEvents,
  useConflictEvents,
  useDragEvents,
  useOpenedFiles,
  useProgressEvents,
  useStageEvents,
} from './useHostEvents';
import { useWholeGroups } from './wholeGroups';

/** A finished batch's answer, with the mode it ran in. */
interface ShownResult {
  mode: Mode;
  result: BatchResult;
}

interface MainScreenProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
}

export function MainScreen({ isDark, onThemeChange }: MainScreenProps) {
  const [mode, setMode] = useState<Mode>('encrypt');
  const [selectedFiles, setSelectedFiles] = useState<string[]>([]);
  const [outputFolder, setOutputFolder] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [batchResult, setBatchResult] = useState<ShownResult | null>(null);
  // Batches answered since the page loaded, whatever their outcome: a record a
  // watcher can wait on, where the progress and result areas come and go.
  const [finishedBatches, setFinishedBatches] = useState(0);
  // Questions of the running batch about existing files, oldest first.
  const [conflicts, setConflicts] = useState<ConflictPayload[]>([]);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ProgressPayload | null>(null);
  const [folderError, setFolderError] = useState(false);
  const [passwordError, setPasswordError] = useState(false);
  const [mismatch, setMismatch] = useState(false);
  const [byteTrack, setByteTrack] = useState<ByteTrack | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const [strong, setStrong] = useStrongChoice();
  // The input (its `current`) whose key is being derived, while one is.
  const [derivingKeyOf, setDerivingKeyOf] = useState<number | null>(null);

  // Set synchronously, so a second click before the next render cannot start a second batch.
  const busyRef = useRef(false);
  const batchStartedAt = useRef(0);
  const cancellingRef = useRef(false);
  const folderInputRef = useRef<InputRef>(null);
  const passwordInputRef = useRef<InputRef>(null);
  const confirmationInputRef = useRef<InputRef>(null);
  const formFrameRef = useRef<HTMLDivElement>(null);
  const formRef = useRef<HTMLDivElement>(null);
  useWholeGroups(formFrameRef, formRef);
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

  const trackStage = useCallback(({ current, stage }: StagePayload) => {
    if (!busyRef.current) return;
    setDerivingKeyOf(stage === 'key' ? current : null);
  }, []);
  useStageEvents(trackStage);

  // Asked even when no batch of this page runs: a batch that outlived a reload waits too.
  const takeConflict = useCallback((conflict: ConflictPayload) => {
    setConflicts((waiting) => [...waiting, conflict]);
  }, []);
  useConflictEvents(takeConflict);

  // An answer the host refuses (the batch ended meanwhile) leaves nothing to do.
  const answerConflict = (choice: ConflictChoice, applyToRest: boolean) => {
    const [asked] = conflicts;
    if (!asked) return;
    setConflicts((waiting) => waiting.filter((conflict) => conflict.id !== asked.id));
    resolveConflict(asked.id, choice, applyToRest).catch(() => {});
  };

  // Every way files reach the page (dialog, drop, a launch of the program) ends here.
  const takeFiles = (offer: FileOffer) => {
    const { warnings, take } = sortOffer(offer, mode, busyRef.current);
    for (const warning of warnings) toast.warning(warning);
    if (!take) return;
    if (take.mode !== mode) changeMode(take.mode);
    setSelectedFiles(take.files);
    setBatchResult(null);
  };
  useDragEvents({
    onEnter: () => setDragOver(true),
    onLeave: () => setDragOver(false),
    onDrop: (payload) => {
      setDragOver(false);
      takeFiles({ source: 'drop', ...payload });
    },
  });
  useOpenedFiles((opened) => takeFiles({ source: 'launch', ...opened }));

  // A failing dialog is treated like a cancelled one: nothing changes.
  const pickFiles = async () => {
    const { dialogTitle, filters } = MODES[mode];
    const picked = await openFilesDialog({ title: dialogTitle, filters }).catch(() => null);
    if (!picked || picked.length === 0) return;
    takeFiles({ source: 'dialog', paths: picked });
  };

  // The dialog starts where the files went last, else beside the first input.
  const pickOutputFolder = async () => {
    const start = outputFolder !== '' ? outputFolder : folderOf(selectedFiles[0] ?? '');
    const picked = await openFolderDialog({
      title: '选择输出目录',
      ...(start !== '' && { defaultPath: start }),
    }).catch(() => null);
    if (!picked) return;
    setOutputFolder(picked);
    setFolderError(false);
  };

  // The form as last rendered: a click waits for keys still on their way, then
  // reads what they made of it rather than what it was when the click came.
  const form = useRef({ mode, selectedFiles, outputFolder, password, confirmation, strong });
  useLayoutEffect(() => {
    form.current = { mode, selectedFiles, outputFolder, password, confirmation, strong };
  });
  useKeyWatch();

  const startBatch = async () => {
    if (busyRef.current) return;
    const settling = keysSettled();
    if (settling) {
      busyRef.current = true; // no second start while waiting
      await settling;
      busyRef.current = false;
    }
    const { mode, selectedFiles, outputFolder, password, confirmation, strong } = form.current;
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
    if (MODES[mode].confirmsPassword && confirmation !== password) {
      setMismatch(true);
      confirmationInputRef.current?.focus();
      return;
    }

    busyRef.current = true;
    batchStartedAt.current = performance.now();
    setBusy(true);
    setProgress(null);
    setByteTrack(null);
    setDerivingKeyOf(null);
    // The last batch's rows would read as this one's while it runs.
    const previous = batchResult;
    setBatchResult(null);
    try {
      const result = await MODES[mode].runBatch(
        { inputPaths: selectedFiles, outputDir: outputFolder, key: password, conflicts: 'ask' },
        strong ? 'strong' : 'compatible',
      );
      setBatchResult({ mode, result });
      const { kind, text } = batchOutcome(result);
      toast[kind](text);
    } catch (reason) {
      // Nothing was done: the last results are still the latest.
      setBatchResult(previous);
      toast.error(`错误: ${errorText(reason)}`);
    } finally {
      busyRef.current = false;
      setBusy(false);
      setProgress(null);
      setByteTrack(null);
      setDerivingKeyOf(null);
      // A question still open belongs to the batch that just ended.
      setConflicts([]);
      setFinishedBatches((count) => count + 1);
    }
  };

  const reveal = (path: string) => {
    revealItemInDir(path).catch((reason) => toast.error(`打开所在文件夹失败: ${errorText(reason)}`));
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
    // The other mode's form starts from its top, where its file picker is.
    if (formRef.current) formRef.current.scrollTop = 0;
    setMode(next);
    setSelectedFiles([]);
    setBatchResult(null);
    setFolderError(false);
    setPasswordError(false);
    setMismatch(false);
  };

  const removeFile = useCallback((index: number) => {
    setSelectedFiles((files) => files.filter((_, i) => i !== index));
  }, []);

  const changePassword = (next: string) => {
    setPassword(next);
    setPasswordError(false);
    setMismatch(false);
  };

  const changeConfirmation = (next: string) => {
    setConfirmation(next);
    setMismatch(false);
  };

  const submitFromField = () => void startBatch();

  return (
    // The scheme's class brings the theme's design variables to the page's own elements.
    <div className={`app-container ${schemeClass(isDark)}${isDark ? ' dark' : ''}`}>
      {toastHolder}
      <TitleBar isDark={isDark} onThemeChange={onThemeChange} batchRunning={busy} />
      <Card className="main-card">
        <Flex vertical className="card-content">
          <Header mode={mode} />
          <ModeTabs mode={mode} onChange={changeMode} />
          <div className="form-frame" ref={formFrameRef}>
            <div className="form-section" ref={formRef}>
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
                strong={strong}
                onChange={changePassword}
                onSubmit={submitFromField}
                inputRef={passwordInputRef}
              />
              {MODES[mode].confirmsPassword && (
                <ConfirmationField
                  confirmation={confirmation}
                  mismatch={mismatch}
                  onChange={changeConfirmation}
                  onSubmit={submitFromField}
                  inputRef={confirmationInputRef}
                />
              )}
              {mode === 'encrypt' && <StrongSwitch strong={strong} onChange={setStrong} />}
            </div>
          </div>
          <div className="bottom-section" data-finished-batches={finishedBatches}>
            {progress && (
              <ProgressArea
                progress={progress}
                bytesLine={byteTrack && byteLine(byteTrack)}
                bytePercent={byteTrack && bytePercent(byteTrack)}
                derivingKey={derivingKeyOf !== null && derivingKeyOf === progress.current}
              />
            )}
            {batchResult && (
              <ResultArea result={batchResult.result} mode={batchResult.mode} onReveal={reveal} />
            )}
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
      {conflicts.length > 0 && (
        <ConflictDialog key={conflicts[0].id} conflict={conflicts[0]} onAnswer={answerConflict} />
      )}
    </div>
  );
}
