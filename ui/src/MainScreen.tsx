import { Card, Flex, message, type InputRef } from 'antd';
import { useMemo, useRef, useState } from 'react';
import { scanning } from './batch/batchState';
import { useBatch } from './batch/useBatch';
import { byteLine, bytePercent } from './byteProgress';
import { ConfirmationField } from './components/ConfirmationField';
import { ConflictDialog } from './components/ConflictDialog';
import { FilePicker, type SelectionItem } from './components/FilePicker';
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
import { formProblem } from './form/formState';
import { useForm } from './form/useForm';
import {
  errorText,
  openFilesDialog,
  openFolderDialog,
  openFoldersDialog,
  revealItemInDir,
} from './host';
import { t } from './i18n';
import { keysSettled, useKeyWatch } from './keySettle';
import { filesDialog, MODES, type Mode } from './modes';
import { batchOutcome } from './outcome';
import { folderOf } from './paths';
import { schemeClass } from './theme';
import { useFolderSummaries } from './useFolderSummaries';
import { useDragEvents, useOpenedFiles } from './useHostEvents';
import { useWholeGroups } from './wholeGroups';

interface MainScreenProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
}

/** The screen: the form and the batch it starts, composed. */
export function MainScreen({ isDark, onThemeChange }: MainScreenProps) {
  const { form, change, latest } = useForm();
  const batch = useBatch();
  const { busy, progress, bytes, derivingKeyOf, cancelling, result, finished, conflicts } =
    batch.state;
  const scanned = scanning(batch.state);
  const [dragOver, setDragOver] = useState(false);

  const folderInputRef = useRef<InputRef>(null);
  const passwordInputRef = useRef<InputRef>(null);
  const confirmationInputRef = useRef<InputRef>(null);
  const formFrameRef = useRef<HTMLDivElement>(null);
  const formRef = useRef<HTMLDivElement>(null);
  useWholeGroups(formFrameRef, formRef);
  const [toast, toastHolder] = message.useMessage();

  const changeMode = (next: Mode) => {
    // The other mode's form starts from its top, where its file picker is.
    if (formRef.current) formRef.current.scrollTop = 0;
    change({ type: 'modeChanged', mode: next });
    batch.clearResult();
  };

  // Every way files reach the page (dialog, drop, a launch of the program) ends here.
  const takeFiles = (offer: FileOffer) => {
    const { mode } = form;
    const { warnings, take } = sortOffer(offer, mode, batch.isClaimed());
    for (const warning of warnings) toast.warning(warning);
    if (!take) return;
    if (take.mode !== mode && formRef.current) formRef.current.scrollTop = 0;
    change({ type: 'filesTaken', mode: take.mode, files: take.files, folders: take.folders });
    batch.clearResult();
  };

  // The selection as one list: folders first, then files, as the batch takes them.
  const items = useMemo<SelectionItem[]>(
    () => [
      ...form.folders.map((path) => ({ path, folder: true })),
      ...form.files.map((path) => ({ path, folder: false })),
    ],
    [form.folders, form.files],
  );
  const folderLooks = useFolderSummaries(form.folders);
  const removeItem = (index: number) => {
    const folders = latest().folders.length;
    change(
      index < folders
        ? { type: 'folderRemoved', index }
        : { type: 'fileRemoved', index: index - folders },
    );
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
    const picked = await openFilesDialog(filesDialog(latest().mode)).catch(() => null);
    if (!picked || picked.length === 0) return;
    takeFiles({ source: 'dialog', paths: picked });
  };

  // Folders picked replace the folders chosen; the files stay.
  const pickFolders = async () => {
    const picked = await openFoldersDialog({ title: t('folders.dialogTitle') }).catch(() => null);
    if (!picked || picked.length === 0 || batch.isClaimed()) return;
    change({ type: 'foldersPicked', folders: picked });
    batch.clearResult();
  };

  // The dialog starts where the files went last, else beside the first input.
  const pickOutputFolder = async () => {
    const { outputFolder, files, folders } = latest();
    const first = files[0] ?? folders[0] ?? '';
    const start = outputFolder !== '' ? outputFolder : folderOf(first);
    const picked = await openFolderDialog({
      title: t('folder.dialogTitle'),
      ...(start !== '' && { defaultPath: start }),
    }).catch(() => null);
    if (!picked) return;
    change({ type: 'folderPicked', folder: picked });
  };

  useKeyWatch();

  // The field a submit that found it wanting puts the focus in.
  const fieldOf = {
    noFolder: folderInputRef,
    noPassword: passwordInputRef,
    mismatch: confirmationInputRef,
  };

  const startBatch = async () => {
    // Claimed while the keyboard settles too: no second start meanwhile.
    if (!batch.claim()) return;
    const settling = keysSettled();
    if (settling) await settling;
    const submitted = latest();
    const problem = formProblem(submitted);
    if (problem !== null) {
      batch.release();
      if (problem === 'noFiles') {
        void pickFiles();
        return;
      }
      change({ type: 'rejected', problem });
      fieldOf[problem].current?.focus();
      return;
    }

    const { mode, files, folders, outputFolder, password, strong } = submitted;
    // Folders are walked only when asked: without it the host takes each as an item error.
    const recursive = folders.length > 0;
    const answer = await batch.run(
      mode,
      () =>
        MODES[mode].runBatch(
          {
            inputPaths: [...folders, ...files],
            outputDir: outputFolder,
            key: password,
            conflicts: 'ask',
            ...(recursive && { recursive }),
          },
          strong ? 'strong' : 'compatible',
        ),
      recursive,
    );
    if ('refused' in answer) {
      toast.error(t('toast.error', { reason: answer.refused }));
      return;
    }
    const { kind, text } = batchOutcome(answer.result);
    toast[kind](text);
  };

  const reveal = (path: string) => {
    revealItemInDir(path).catch((reason) =>
      toast.error(t('toast.revealFailed', { reason: errorText(reason) })),
    );
  };

  const submitFromField = () => void startBatch();
  const { mode } = form;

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
                items={items}
                onPick={pickFiles}
                onPickFolders={pickFolders}
                onRemove={removeItem}
                looks={folderLooks}
                dragActive={dragOver && !busy}
              />
              <OutputFolderField
                folder={form.outputFolder}
                error={form.folderMissing}
                onPick={pickOutputFolder}
                inputRef={folderInputRef}
              />
              <PasswordField
                mode={mode}
                password={form.password}
                error={form.passwordMissing}
                strong={form.strong}
                onChange={(password) => change({ type: 'passwordChanged', password })}
                onSubmit={submitFromField}
                inputRef={passwordInputRef}
              />
              {MODES[mode].confirmsPassword && (
                <ConfirmationField
                  confirmation={form.confirmation}
                  mismatch={form.mismatch}
                  onChange={(confirmation) => change({ type: 'confirmationChanged', confirmation })}
                  onSubmit={submitFromField}
                  inputRef={confirmationInputRef}
                />
              )}
              {mode === 'encrypt' && (
                <StrongSwitch
                  strong={form.strong}
                  onChange={(strong) => change({ type: 'strongChanged', strong })}
                />
              )}
            </div>
          </div>
          <div className="bottom-section" data-finished-batches={finished}>
            {(progress || scanned !== null) && (
              <ProgressArea
                progress={progress}
                scanned={scanned}
                countsFiles={batch.state.recursive}
                bytesLine={bytes && byteLine(bytes)}
                bytePercent={bytes && bytePercent(bytes)}
                derivingKey={derivingKeyOf !== null && derivingKeyOf === progress?.current}
              />
            )}
            {result && <ResultArea result={result.result} mode={result.mode} onReveal={reveal} />}
            <SubmitButton
              mode={mode}
              busy={busy}
              onSubmit={startBatch}
              onCancel={batch.cancel}
              cancelling={cancelling}
            />
          </div>
        </Flex>
      </Card>
      {conflicts.length > 0 && (
        <ConflictDialog key={conflicts[0].id} conflict={conflicts[0]} onAnswer={batch.answerConflict} />
      )}
    </div>
  );
}
