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
  visible: boolean;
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
  /** Takes the window off the screen and the taskbar; the page runs on. */
  hide(): Promise<boolean>;
  /** Shows the window again and brings it forward. */
  show(): Promise<boolean>;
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
/** A standard edit action that acts on the page's focused element. */
export type MenuRole = "undo" | "redo" | "cut" | "copy" | "paste" | "selectAll";
/**
 * A menu item. An item with a submenu opens it (a tray's and a context
 * menu's items one level deep; a menu bar's items are its menus). "&" in a
 * label marks its access key.
 */
export type MenuItem =
  | { separator: true }
  | {
      /** What onMenu reports (1 to 128 characters, unique in the menu); not needed with a role or submenu. */
      id?: string;
      /** 1 to 256 characters. */
      label?: string;
      enabled?: boolean;
      checked?: boolean;
      role?: MenuRole;
      /** "Ctrl+Alt+K", "Shift+F5", "CmdOrCtrl+S": shown beside the label, pressed while the page has focus. */
      accelerator?: string;
      submenu?: MenuItem[];
      separator?: false;
    };
export interface TrayOptions {
  /** At most 127 characters. */
  tooltip?: string;
  /** A .png or .ico file of the app ("icons/tray.png"); the program's icon when left out. */
  icon?: string;
  menu?: MenuItem[];
}
export interface VtlTray {
  show(options: TrayOptions): Promise<boolean>;
  /** false when no icon was shown. */
  hide(): Promise<boolean>;
  isSupported(): Promise<boolean>;
}
export interface VtlMenu {
  /** The window's menu bar: menus with submenus; [] takes it away. */
  setWindowMenu(menus: MenuItem[]): Promise<boolean>;
  /** A context menu at the pointer; the choice arrives in onMenu. */
  popup(items: MenuItem[]): Promise<boolean>;
  isSupported(): Promise<boolean>;
}
export interface VtlNotifications {
  /** title at most 63, body at most 255 characters. */
  show(options: { title?: string; body?: string }): Promise<boolean>;
  isSupported(): Promise<boolean>;
}
export interface VtlShortcuts {
  /** Answers while other programs have the focus; refused when another program holds it. */
  register(args: { accelerator: string }): Promise<boolean>;
  /** false when it was not registered. */
  unregister(args: { accelerator: string }): Promise<boolean>;
  unregisterAll(): Promise<boolean>;
  isSupported(): Promise<boolean>;
}
export interface VtlAutostart {
  /** Starts the program (with args) when the user logs in. */
  enable(options?: { args?: string[] }): Promise<boolean>;
  /** Whether it was enabled before. */
  disable(): Promise<boolean>;
  isEnabled(): Promise<boolean>;
  isSupported(): Promise<boolean>;
}
export interface MenuChoice {
  id: string;
  source: "tray" | "window" | "popup";
}
export interface VtlEvents {
  /** Runs when the user closes the window; the default calls vtl.app.close(). */
  onCloseQuery: () => void;
  /** Runs for each later launch of the app; null for none. */
  onSecondInstance: ((info: SecondInstanceInfo) => void) | null;
  /** Runs while an update downloads; null for none. */
  onUpdateProgress: ((progress: UpdateProgress) => void) | null;
  /** Runs when the user clicks the tray icon; null for none. */
  onTrayClick: (() => void) | null;
  /** Runs when the user chooses a menu item with an id; null for none. */
  onMenu: ((choice: MenuChoice) => void) | null;
  /** Runs when the user clicks one of the app's notifications; null for none. */
  onNotificationClick: (() => void) | null;
  /** Runs when a registered global shortcut is pressed; null for none. */
  onShortcut: ((info: { accelerator: string }) => void) | null;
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
  tray: VtlTray;
  menu: VtlMenu;
  notifications: VtlNotifications;
  shortcuts: VtlShortcuts;
  autostart: VtlAutostart;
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
export const tray: VtlTray;
export const menu: VtlMenu;
export const notifications: VtlNotifications;
export const shortcuts: VtlShortcuts;
export const autostart: VtlAutostart;
export const events: {
  setOnCloseQuery(handler: VtlEvents["onCloseQuery"] | null): void;
  setOnSecondInstance(handler: VtlEvents["onSecondInstance"]): void;
  setOnUpdateProgress(handler: VtlEvents["onUpdateProgress"]): void;
  setOnTrayClick(handler: VtlEvents["onTrayClick"]): void;
  setOnMenu(handler: VtlEvents["onMenu"]): void;
  setOnNotificationClick(handler: VtlEvents["onNotificationClick"]): void;
  setOnShortcut(handler: VtlEvents["onShortcut"]): void;
};
