// Types of the Vantrel page-side API: the module's functions and the global
// window.vtl they call (see global.d.ts).

/** A file pattern list for the file dialogs: "Name|*.ext;Other|*.*". */
export type FileTypes = string;

export interface OpenFileOptions {
  fileName?: string;
  title?: string;
  fileTypes?: FileTypes;
  /** Allow several files: the promise then resolves with an array. */
  multiple?: boolean;
}
export interface SaveFileOptions {
  fileName?: string;
  title?: string;
  fileTypes?: FileTypes;
  overwritePrompt?: boolean;
}
export interface FilePathArgs { filePath: string; }
export interface DirPathArgs { dirPath: string; }
export interface TextFileArgs { filePath: string; contents: string; }
export interface BinaryFileArgs { filePath: string; data: ArrayBuffer | ArrayBufferView | Blob; }
export interface TransferArgs { from: string; to: string; overwrite?: boolean; }
export type FileStat =
  | { exists: true; kind: "file" | "folder"; size: number; modified: number }
  | { exists: false };
export interface DirEntry { name: string; kind: "file" | "folder"; size: number; }
export interface WindowBounds {
  left: number;
  top: number;
  width: number;
  height: number;
  state: "normal" | "maximized" | "minimized";
  alwaysOnTop: boolean;
}
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
/** What a later launch of the app hands to the running page. */
export interface SecondInstanceInfo { args: string[]; cwd: string; }

export interface VtlDialogs {
  openFile(options?: OpenFileOptions & { multiple?: false }): Promise<string>;
  openFile(options: OpenFileOptions & { multiple: true }): Promise<string[]>;
  saveFile(options?: SaveFileOptions): Promise<string>;
  selectFolder(options?: { title?: string }): Promise<string>;
  message(options: { text: string }): Promise<"ok">;
  confirm(options: { text: string }): Promise<"ok" | "cancel">;
}
export interface VtlFiles {
  fileExists(args: FilePathArgs): Promise<boolean>;
  deleteFile(args: FilePathArgs): Promise<boolean>;
  writeTextFile(args: TextFileArgs): Promise<boolean>;
  readTextFile(args: FilePathArgs): Promise<string>;
  /** The absolute paths of dropped or picked files; null for an object that is no file. */
  getPaths(files: FileList | ArrayLike<File> | undefined): Promise<(string | null)[]>;
  readFile(args: FilePathArgs): Promise<ArrayBuffer>;
  writeFile(args: BinaryFileArgs): Promise<boolean>;
  appendTextFile(args: TextFileArgs): Promise<boolean>;
  copyFile(args: TransferArgs): Promise<boolean>;
  moveFile(args: TransferArgs): Promise<boolean>;
  stat(args: FilePathArgs): Promise<FileStat>;
}
export interface VtlFolders {
  dirExists(args: DirPathArgs): Promise<boolean>;
  deleteDir(args: DirPathArgs): Promise<boolean>;
  getTempDir(): Promise<string>;
  getUserDocumentsDir(): Promise<string>;
  getUserDesktopDir(): Promise<string>;
  listDir(args: DirPathArgs): Promise<DirEntry[]>;
  createDir(args: DirPathArgs): Promise<boolean>;
  getAppDataDir(): Promise<string>;
}
export interface VtlApp {
  /** Closes the window; never settles. */
  close(): Promise<never>;
  inFullscreen(): Promise<boolean>;
  enterFullscreen(): Promise<never>;
  exitFullscreen(): Promise<never>;
  getArgs(): Promise<string[]>;
}
export interface VtlWindow {
  getTitle(): Promise<string>;
  setTitle(args: { title: string }): Promise<boolean>;
  getBounds(): Promise<WindowBounds>;
  setBounds(args: Partial<Pick<WindowBounds, "left" | "top" | "width" | "height">>): Promise<boolean>;
  minimize(): Promise<boolean>;
  maximize(): Promise<boolean>;
  restore(): Promise<boolean>;
  setAlwaysOnTop(args: { onTop: boolean }): Promise<boolean>;
}
export interface VtlShell {
  openExternal(args: { url: string }): Promise<boolean>;
  openPath(args: FilePathArgs): Promise<boolean>;
  showInFolder(args: FilePathArgs): Promise<boolean>;
}
export interface VtlClipboard {
  readText(): Promise<string>;
  writeText(args: { text: string }): Promise<boolean>;
}
export interface VtlStore {
  get(args: { key: string }): Promise<JsonValue>;
  set(args: { key: string; value: JsonValue }): Promise<boolean>;
  delete(args: { key: string }): Promise<boolean>;
  keys(): Promise<string[]>;
}
/** What vtl.updater.check() learnt from the app's release manifest. */
export type UpdateCheck =
  | {
      available: true;
      version: string;
      notes: string;
      date: string;
      /** Bytes install() downloads: the package alone when the runtime is unchanged. */
      size: number;
      packageOnly: boolean;
      /** Why install() would refuse (a folder the user cannot write, a system package). */
      cannotInstall?: string;
    }
  | { available: false; cannotInstall?: string };
/** How the last update ended, as the program that runs now knows it. */
export interface UpdateResult {
  status: "none" | "pending" | "updated" | "rolledBack" | "failed";
  version?: string;
  previousVersion?: string;
  reason?: string;
}
export interface UpdateProgress {
  received: number;
  total: number;
}
export interface VtlUpdater {
  check(): Promise<UpdateCheck>;
  /** Downloads, verifies and restarts into the new version (the promise settles before the window closes). */
  install(): Promise<{ version: string }>;
  /** Downloads and verifies it now; the next start of the app runs it. */
  restartLater(): Promise<{ version: string }>;
  lastResult(): Promise<UpdateResult>;
}
export interface VtlEvents {
  /** Runs when the user closes the window; the default calls vtl.app.close(). */
  onCloseQuery: () => void;
  /** Runs for each later launch of the app; null for none. */
  onSecondInstance: ((info: SecondInstanceInfo) => void) | null;
  /** Runs while an update downloads; null for none. */
  onUpdateProgress: ((progress: UpdateProgress) => void) | null;
}
/** window.vtl as the program puts it into every page. */
export interface VtlApi {
  call(funcID: number, args: object, objects?: ArrayLike<unknown>): Promise<unknown>;
  hello(): Promise<string>;
  isRuntime(): Promise<boolean>;
  dialogs: VtlDialogs;
  files: VtlFiles;
  folders: VtlFolders;
  app: VtlApp;
  window: VtlWindow;
  shell: VtlShell;
  clipboard: VtlClipboard;
  store: VtlStore;
  updater: VtlUpdater;
  events: VtlEvents;
}

/** Thrown (as a rejection) by every function outside a Vantrel program. */
export class NotInVantrelError extends Error {}
export function inVantrel(): boolean;
export const hello: VtlApi["hello"];
export const isRuntime: VtlApi["isRuntime"];
export const dialogs: VtlDialogs;
export const files: VtlFiles;
export const folders: VtlFolders;
export const app: VtlApp;
/** window.vtl.window (named so beside the page's own window). */
export const appWindow: VtlWindow;
export const shell: VtlShell;
export const clipboard: VtlClipboard;
export const store: VtlStore;
export const updater: VtlUpdater;
export const events: {
  setOnCloseQuery(handler: VtlEvents["onCloseQuery"] | null): void;
  setOnSecondInstance(handler: VtlEvents["onSecondInstance"]): void;
  setOnUpdateProgress(handler: VtlEvents["onUpdateProgress"]): void;
};
