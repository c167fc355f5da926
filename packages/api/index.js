// The page-side API of a Vantrel program as ES module functions. Each one
// hands its call to window.vtl, which the program puts into every page, so
// a call sends exactly the message window.vtl sends. Outside the program (a
// plain browser, a test runner) every call rejects with NotInVantrelError.

export class NotInVantrelError extends Error {
  constructor(name) {
    super(`${name}: not running inside a Vantrel program (window.vtl is missing; a plain browser has no native services)`);
    this.name = "NotInVantrelError";
  }
}

/** Whether the page runs inside a Vantrel program. */
export function inVantrel() {
  return typeof window !== "undefined" && window.vtl != null && typeof window.vtl.call === "function";
}

function host(name) {
  if (!inVantrel()) throw new NotInVantrelError(name);
  return window.vtl;
}

// A function that calls window.vtl.<group>.<member> (or window.vtl.<member>).
function forward(group, member) {
  const name = group ? `vtl.${group}.${member}` : `vtl.${member}`;
  return (...args) => {
    try {
      const vtl = host(name);
      const target = group ? vtl[group] : vtl;
      return target[member](...args);
    } catch (error) {
      return Promise.reject(error);
    }
  };
}

export const hello = forward(null, "hello");
export const isRuntime = forward(null, "isRuntime");

export const dialogs = {
  openFile: forward("dialogs", "openFile"),
  saveFile: forward("dialogs", "saveFile"),
  selectFolder: forward("dialogs", "selectFolder"),
  message: forward("dialogs", "message"),
  confirm: forward("dialogs", "confirm"),
};

export const files = {
  fileExists: forward("files", "fileExists"),
  deleteFile: forward("files", "deleteFile"),
  writeTextFile: forward("files", "writeTextFile"),
  readTextFile: forward("files", "readTextFile"),
  getPaths: forward("files", "getPaths"),
  readFile: forward("files", "readFile"),
  writeFile: forward("files", "writeFile"),
  appendTextFile: forward("files", "appendTextFile"),
  copyFile: forward("files", "copyFile"),
  moveFile: forward("files", "moveFile"),
  stat: forward("files", "stat"),
};

export const folders = {
  dirExists: forward("folders", "dirExists"),
  deleteDir: forward("folders", "deleteDir"),
  getTempDir: forward("folders", "getTempDir"),
  getUserDocumentsDir: forward("folders", "getUserDocumentsDir"),
  getUserDesktopDir: forward("folders", "getUserDesktopDir"),
  listDir: forward("folders", "listDir"),
  createDir: forward("folders", "createDir"),
  getAppDataDir: forward("folders", "getAppDataDir"),
};

export const app = {
  close: forward("app", "close"),
  inFullscreen: forward("app", "inFullscreen"),
  enterFullscreen: forward("app", "enterFullscreen"),
  exitFullscreen: forward("app", "exitFullscreen"),
  getArgs: forward("app", "getArgs"),
};

// Named appWindow: "window" is the page's own global.
export const appWindow = {
  getTitle: forward("window", "getTitle"),
  setTitle: forward("window", "setTitle"),
  getBounds: forward("window", "getBounds"),
  setBounds: forward("window", "setBounds"),
  minimize: forward("window", "minimize"),
  maximize: forward("window", "maximize"),
  restore: forward("window", "restore"),
  setAlwaysOnTop: forward("window", "setAlwaysOnTop"),
  hide: forward("window", "hide"),
  show: forward("window", "show"),
};

export const shell = {
  openExternal: forward("shell", "openExternal"),
  openPath: forward("shell", "openPath"),
  showInFolder: forward("shell", "showInFolder"),
};

export const clipboard = {
  readText: forward("clipboard", "readText"),
  writeText: forward("clipboard", "writeText"),
};

export const store = {
  get: forward("store", "get"),
  set: forward("store", "set"),
  delete: forward("store", "delete"),
  keys: forward("store", "keys"),
};

export const updater = {
  check: forward("updater", "check"),
  install: forward("updater", "install"),
  restartLater: forward("updater", "restartLater"),
  lastResult: forward("updater", "lastResult"),
};

export const tray = {
  show: forward("tray", "show"),
  hide: forward("tray", "hide"),
  isSupported: forward("tray", "isSupported"),
};

export const menu = {
  setWindowMenu: forward("menu", "setWindowMenu"),
  popup: forward("menu", "popup"),
  isSupported: forward("menu", "isSupported"),
};

export const notifications = {
  show: forward("notifications", "show"),
  isSupported: forward("notifications", "isSupported"),
};

export const shortcuts = {
  register: forward("shortcuts", "register"),
  unregister: forward("shortcuts", "unregister"),
  unregisterAll: forward("shortcuts", "unregisterAll"),
  isSupported: forward("shortcuts", "isSupported"),
};

export const autostart = {
  enable: forward("autostart", "enable"),
  disable: forward("autostart", "disable"),
  isEnabled: forward("autostart", "isEnabled"),
  isSupported: forward("autostart", "isSupported"),
};

// Events: each setter replaces the page's handler (null removes it).
export const events = {
  /** Called when the user closes the window; call app.close() to let it close. */
  setOnCloseQuery(handler) {
    host("vtl.events.onCloseQuery").events.onCloseQuery = handler || (() => window.vtl.app.close());
  },
  /** Called for each later launch of the app (a second start, a link, a file). */
  setOnSecondInstance(handler) {
    host("vtl.events.onSecondInstance").events.onSecondInstance = handler || null;
  },
  /** Called while an update downloads, with {received, total} bytes. */
  setOnUpdateProgress(handler) {
    host("vtl.events.onUpdateProgress").events.onUpdateProgress = handler || null;
  },
  /** Called when the user clicks the tray icon. */
  setOnTrayClick(handler) {
    host("vtl.events.onTrayClick").events.onTrayClick = handler || null;
  },
  /** Called with {id, source} when the user chooses a menu item (source: "tray", "window", "popup"). */
  setOnMenu(handler) {
    host("vtl.events.onMenu").events.onMenu = handler || null;
  },
  /** Called when the user clicks one of the app's notifications (the window has come forward). */
  setOnNotificationClick(handler) {
    host("vtl.events.onNotificationClick").events.onNotificationClick = handler || null;
  },
  /** Called with {accelerator} when a registered global shortcut is pressed. */
  setOnShortcut(handler) {
    host("vtl.events.onShortcut").events.onShortcut = handler || null;
  },
};
