import { Card, Flex, message, type InputRef } from 'antd';
import { useCallback, useRef, useState } from 'react';
import { FilePicker } from './components/FilePicker';
import { Header } from './components/Header';
import { ModeTabs } from './components/ModeTabs';
import { OutputFolderField } from './components/OutputFolderField';
import { PasswordField } from './components/PasswordField';
import { ProgressArea } from './components/ProgressArea';
import { ResultArea } from './components/ResultArea';
import { SubmitButton } from './components/SubmitButton';
import { TitleBar } from './components/TitleBar';
import {
  errorText,
  openFilesDialog,
  openFolderDialog,
  type BatchResult,
  type ProgressPayload,
} from './host';
import { MODES, type Mode } from './modes';
import { useProgressEvents } from './useProgressEvents';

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

  // Set synchronously, so a second click before the next render cannot start a second batch.
  const busyRef = useRef(false);
  const folderInputRef = useRef<InputRef>(null);
  const passwordInputRef = useRef<InputRef>(null);
  const [toast, toastHolder] = message.useMessage();

  useProgressEvents(setProgress);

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
    setBusy(true);
    setProgress(null);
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
    }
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
            <FilePicker files={selectedFiles} onPick={pickFiles} onRemove={removeFile} />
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
            {progress && <ProgressArea progress={progress} />}
            {batchResult && <ResultArea result={batchResult} />}
            <SubmitButton mode={mode} busy={busy} onSubmit={startBatch} />
          </div>
        </Flex>
      </Card>
    </div>
  );
}
