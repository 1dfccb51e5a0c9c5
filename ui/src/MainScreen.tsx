import { Card, Flex, message, type InputRef } from 'antd';
import { useMemo, useRef, useState } from 'react';
import { scanning } from './batch/batchState';
import { useBatch } from './batch/useBatch';
import { byteLine, bytePercent } from './byteProgress';
import { ConfirmationField as ConfirmationFieldView } from './components/ConfirmationField';
import { ConflictDialog } from './components/ConflictDialog';
import { FilePicker, type SelectionItem } from './components/FilePicker';
import { Header as HeaderView } from './components/Header';
import { ModeTabs as ModeTabsView } from './components/ModeTabs';
import { OutputFolderField as OutputFolderFieldView } from './components/OutputFolderField';
import { PasswordField as PasswordFieldView } from './components/PasswordField';
import { ProgressArea as ProgressAreaView } from './components/ProgressArea';
import { ResultArea as ResultAreaView } from './components/ResultArea';
import { StrongSwitch as StrongSwitchView } from './components/StrongSwitch';
import { SubmitButton as SubmitButtonView } from './components/SubmitButton';
import { TitleBar as TitleBarView } from './components/TitleBar';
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
import { screenPart, useHandler } from './screenPart';
import { useWholeGroups } from './wholeGroups';

// A key typed into a field renders that field again, not the whole screen. The file list
// still renders with the screen: the folder looks it shows are kept in a map that changes in place.
const ConfirmationField = screenPart(ConfirmationFieldView);
const Header = screenPart(HeaderView);
const ModeTabs = screenPart(ModeTabsView);
const OutputFolderField = screenPart(OutputFolderFieldView);
const PasswordField = screenPart(PasswordFieldView);
const ProgressArea = screenPart(ProgressAreaView);
const ResultArea = screenPart(ResultAreaView);
const StrongSwitch = screenPart(StrongSwitchView);
const SubmitButton = screenPart(SubmitButtonView);
const TitleBar = screenPart(TitleBarView);

interface MainScreenProps {
  isDark: boolean;
  onThemeChange: (isDark: boolean) => void;
  /** The strong switch's first state; the remembered one without it. */
  strongAtStart?: boolean;
}

/** The screen: the form and the batch it starts, composed. */
export function MainScreen({ isDark, onThemeChange, strongAtStart }: MainScreenProps) {
  const { form, change, typed, latest } = useForm(strongAtStart);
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

  const changeMode = useHandler((next: Mode) => {
    // The other mode's form starts from its top, where its file picker is.
    if (formRef.current) formRef.current.scrollTop = 0;
    change({ type: 'modeChanged', mode: next });
    batch.clearResult();
  });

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
  const removeItem = useHandler((index: number) => {
    const folders = latest().folders.length;
    change(
      index < folders
        ? { type: 'folderRemoved', index }
        : { type: 'fileRemoved', index: index - folders },
    );
  });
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
  const pickFiles = useHandler(async () => {
    const picked = await openFilesDialog(filesDialog(latest().mode)).catch(() => null);
    if (!picked || picked.length === 0) return;
    takeFiles({ source: 'dialog', paths: picked });
  });

  // Folders picked replace the folders chosen; the files stay.
  const pickFolders = useHandler(async () => {
    const picked = await openFoldersDialog({ title: t('folders.dialogTitle') }).catch(() => null);
    if (!picked || picked.length === 0 || batch.isClaimed()) return;
    change({ type: 'foldersPicked', folders: picked });
    batch.clearResult();
  });

  // The dialog starts where the files went last, else beside the first input.
  const pickOutputFolder = useHandler(async () => {
    const { outputFolder, files, folders } = latest();
    const first = files[0] ?? folders[0] ?? '';
    const start = outputFolder !== '' ? outputFolder : folderOf(first);
    const picked = await openFolderDialog({
      title: t('folder.dialogTitle'),
      ...(start !== '' && { defaultPath: start }),
    }).catch(() => null);
    if (!picked) return;
    change({ type: 'folderPicked', folder: picked });
  });

  useKeyWatch();

  // The field a submit that found it wanting puts the focus in.
  const fieldOf = {
    noFolder: folderInputRef,
    noPassword: passwordInputRef,
    mismatch: confirmationInputRef,
  };

  const startBatch = useHandler(async () => {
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
  });

  const reveal = useHandler((path: string) => {
    revealItemInDir(path).catch((reason) =>
      toast.error(t('toast.revealFailed', { reason: errorText(reason) })),
    );
  });

  const submitFromField = useHandler(() => void startBatch());
  const changePassword = useHandler((password: string) =>
    typed({ type: 'passwordChanged', password }),
  );
  const changeConfirmation = useHandler((confirmation: string) =>
    typed({ type: 'confirmationChanged', confirmation }),
  );
  const changeStrong = useHandler((strong: boolean) => change({ type: 'strongChanged', strong }));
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
                onChange={changePassword}
                onSubmit={submitFromField}
                inputRef={passwordInputRef}
              />
              {MODES[mode].confirmsPassword && (
                <ConfirmationField
                  confirmation={form.confirmation}
                  mismatch={form.mismatch}
                  onChange={changeConfirmation}
                  onSubmit={submitFromField}
                  inputRef={confirmationInputRef}
                />
              )}
              {mode === 'encrypt' && (
                <StrongSwitch
                  strong={form.strong}
                  onChange={changeStrong}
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
