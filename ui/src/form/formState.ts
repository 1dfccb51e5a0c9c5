// The form of the main screen: what is to be done (mode, files, folder,
// passwords, container) and which field a submit found wanting.
import { MODES, type Mode } from '../modes';

export interface FormState {
  mode: Mode;
  /** The files selected one by one. */
  files: string[];
  /** The folders selected, each walked whole by the batch. */
  folders: string[];
  outputFolder: string;
  password: string;
  confirmation: string;
  /** New files are written in the strong container. */
  strong: boolean;
  /** Fields a submit found wanting; each clears when its field changes. */
  folderMissing: boolean;
  passwordMissing: boolean;
  mismatch: boolean;
}

/** What keeps a submit from starting a batch, the first of them in the form's order. */
export type FormProblem = 'noFiles' | 'noFolder' | 'noPassword' | 'mismatch';

export type FormEvent =
  | { type: 'modeChanged'; mode: Mode }
  /**
   * Files taken from a dialog, a drop or a launch, which may bring its own mode.
   * Folders given with them replace the folders too; the file dialog brings none
   * and leaves the folders chosen.
   */
  | { type: 'filesTaken'; mode: Mode; files: string[]; folders?: string[] }
  /** Folders picked in the folder dialog: they replace the folders, the files stay. */
  | { type: 'foldersPicked'; folders: string[] }
  | { type: 'fileRemoved'; index: number }
  | { type: 'folderRemoved'; index: number }
  | { type: 'folderPicked'; folder: string }
  | { type: 'passwordChanged'; password: string }
  | { type: 'confirmationChanged'; confirmation: string }
  | { type: 'strongChanged'; strong: boolean }
  | { type: 'rejected'; problem: FormProblem };

export function initialForm(strong: boolean): FormState {
  return {
    mode: 'encrypt',
    files: [],
    folders: [],
    outputFolder: '',
    password: '',
    confirmation: '',
    strong,
    folderMissing: false,
    passwordMissing: false,
    mismatch: false,
  };
}

/** The first problem a submit of `form` meets, or null when a batch can start. */
export function formProblem(form: FormState): FormProblem | null {
  if (form.files.length === 0 && form.folders.length === 0) return 'noFiles';
  if (form.outputFolder === '') return 'noFolder';
  if (form.password === '') return 'noPassword';
  if (MODES[form.mode].confirmsPassword && form.confirmation !== form.password) return 'mismatch';
  return null;
}

// The other mode starts with no files and no field marked; what was typed stays.
function inMode(form: FormState, mode: Mode): FormState {
  return { ...form, mode, files: [], folders: [], folderMissing: false, passwordMissing: false, mismatch: false };
}

export function formReducer(form: FormState, event: FormEvent): FormState {
  switch (event.type) {
    case 'modeChanged':
      return inMode(form, event.mode);
    case 'filesTaken': {
      const base = event.mode === form.mode ? form : inMode(form, event.mode);
      return { ...base, files: event.files, folders: event.folders ?? base.folders };
    }
    case 'foldersPicked':
      return { ...form, folders: event.folders };
    case 'fileRemoved':
      return { ...form, files: form.files.filter((_, i) => i !== event.index) };
    case 'folderRemoved':
      return { ...form, folders: form.folders.filter((_, i) => i !== event.index) };
    case 'folderPicked':
      return { ...form, outputFolder: event.folder, folderMissing: false };
    case 'passwordChanged':
      return { ...form, password: event.password, passwordMissing: false, mismatch: false };
    case 'confirmationChanged':
      return { ...form, confirmation: event.confirmation, mismatch: false };
    case 'strongChanged':
      return { ...form, strong: event.strong };
    case 'rejected':
      switch (event.problem) {
        case 'noFiles':
          return form;
        case 'noFolder':
          return { ...form, folderMissing: true };
        case 'noPassword':
          return { ...form, passwordMissing: true };
        case 'mismatch':
          return { ...form, mismatch: true };
      }
  }
}
