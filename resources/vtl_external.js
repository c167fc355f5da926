// Vantrel page-side API: window.vtl reaches the host's native services.
// Each call posts {id, uuid, data} to the host and returns a promise that the
// host's reply {uuid, success, result} settles.
// Pending calls share one listener and one table of their identifiers, so a
// reply costs the same however many calls wait; the listener is there only
// while some call waits.
(function () {
  var pending = new Map();
  var listener = function (event) {
    var data = event.data;
    var settle = data ? pending.get(data.uuid) : undefined;
    if (settle === undefined) return;
    forget(data.uuid);
    settle(data);
  };
  var forget = function (uuid) {
    pending["delete"](uuid);
    if (pending.size === 0) window.chrome.webview.removeEventListener("message", listener);
  };
  window.vtl = {
    // `objects` (optional): File objects handed to the host with the call.
    call: function (funcID, args, objects) {
      var uuid = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".replace(/[xy]/g, function (c) {
        var r = Math.random() * 16 | 0;
        var v = c === "x" ? r : (r & 3 | 8);
        return v.toString(16);
      });
      return new Promise(function (resolve, reject) {
        if (pending.size === 0) window.chrome.webview.addEventListener("message", listener);
        pending.set(uuid, function (data) {
          if (data.success) {
            resolve(data.result);
          } else {
            reject(data.result);
          }
        });
        try {
          var message = { id: funcID, uuid: uuid, data: args };
          if (objects === undefined) {
            window.chrome.webview.postMessage(message);
          } else {
            window.chrome.webview.postMessageWithAdditionalObjects(message, objects);
          }
        } catch (e) {
          // Nothing was sent, so nothing will answer: the call fails with the error.
          forget(uuid);
          throw e;
        }
      });
    },
    hello: function () { return this.call(10001, {}); },
    isRuntime: function () { return this.call(10002, {}); },
    dialogs: {
      openFile: function (args) { return window.vtl.call(20001, args); },
      saveFile: function (args) { return window.vtl.call(20002, args); },
      selectFolder: function (args) { return window.vtl.call(20003, args); },
      message: function (args) { return window.vtl.call(20004, args); },
      confirm: function (args) { return window.vtl.call(20005, args); }
    },
    files: {
      fileExists: function (args) { return window.vtl.call(30001, args); },
      deleteFile: function (args) { return window.vtl.call(30002, args); },
      writeTextFile: function (args) { return window.vtl.call(30003, args); },
      readTextFile: function (args) { return window.vtl.call(30004, args); },
      // The absolute paths of File objects (a drop's dataTransfer.files, an
      // <input type=file>'s files, or an array of File): browsers hide them,
      // the host is told them. null for an object that is no file.
      getPaths: function (files) {
        var list = [];
        for (var i = 0; files && i < files.length; i++) list.push(files[i]);
        if (list.length === 0) return Promise.resolve([]);
        return window.vtl.call(30011, {}, list);
      },
      // Bytes never travel in a message: the host hands out a one-time
      // address that the page reads from or sends the bytes to.
      readFile: function (args) {
        return window.vtl.call(30005, args).then(function (grant) {
          return window.fetch(grant.url).then(function (response) {
            if (!response.ok) return response.text().then(function (text) { throw text || response.statusText; });
            return response.arrayBuffer();
          });
        });
      },
      writeFile: function (args) {
        var data = args ? args.data : undefined;
        var isBlob = typeof Blob !== "undefined" && data instanceof Blob;
        if (!isBlob && !(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)) {
          return Promise.reject("writeFile needs data: an ArrayBuffer, a typed array or a Blob");
        }
        var bytes = isBlob ? data.arrayBuffer() : Promise.resolve(data);
        return window.vtl.call(30006, { filePath: args.filePath }).then(function (grant) {
          return bytes.then(function (body) {
            return window.fetch(grant.url, { method: "POST", body: body });
          }).then(function (response) {
            return response.text().then(function (text) {
              if (!response.ok) throw text || response.statusText;
              return true;
            });
          });
        });
      },
      appendTextFile: function (args) { return window.vtl.call(30007, args); },
      copyFile: function (args) { return window.vtl.call(30008, args); },
      moveFile: function (args) { return window.vtl.call(30009, args); },
      stat: function (args) { return window.vtl.call(30010, args); }
    },
    folders: {
      dirExists: function (args) { return window.vtl.call(40001, args); },
      deleteDir: function (args) { return window.vtl.call(40002, args); },
      getTempDir: function () { return window.vtl.call(40003, {}); },
      getUserDocumentsDir: function () { return window.vtl.call(40004, {}); },
      getUserDesktopDir: function () { return window.vtl.call(40005, {}); },
      listDir: function (args) { return window.vtl.call(40006, args); },
      createDir: function (args) { return window.vtl.call(40007, args); },
      getAppDataDir: function () { return window.vtl.call(40008, {}); }
    },
    app: {
      close: function () { return window.vtl.call(50001, {}); },
      inFullscreen: function () { return window.vtl.call(50002, {}); },
      enterFullscreen: function () { return window.vtl.call(50003, {}); },
      exitFullscreen: function () { return window.vtl.call(50004, {}); },
      getArgs: function () { return window.vtl.call(50005, {}); }
    },
    window: {
      getTitle: function () { return window.vtl.call(60001, {}); },
      setTitle: function (args) { return window.vtl.call(60002, args); },
      getBounds: function () { return window.vtl.call(60003, {}); },
      setBounds: function (args) { return window.vtl.call(60004, args); },
      minimize: function () { return window.vtl.call(60005, {}); },
      maximize: function () { return window.vtl.call(60006, {}); },
      restore: function () { return window.vtl.call(60007, {}); },
      setAlwaysOnTop: function (args) { return window.vtl.call(60008, args); },
      hide: function () { return window.vtl.call(60009, {}); },
      show: function () { return window.vtl.call(60010, {}); }
    },
    shell: {
      openExternal: function (args) { return window.vtl.call(70001, args); },
      openPath: function (args) { return window.vtl.call(70002, args); },
      showInFolder: function (args) { return window.vtl.call(70003, args); }
    },
    clipboard: {
      readText: function () { return window.vtl.call(80001, {}); },
      writeText: function (args) { return window.vtl.call(80002, args); }
    },
    store: {
      get: function (args) { return window.vtl.call(90001, args); },
      // The value travels as its JSON text; the host keeps it as JSON.
      set: function (args) {
        var value = args ? JSON.stringify(args.value) : undefined;
        if (value === undefined) return Promise.reject("The value cannot be stored as JSON");
        return window.vtl.call(90002, { key: args.key, valueJson: value });
      },
      "delete": function (args) { return window.vtl.call(90003, args); },
      keys: function () { return window.vtl.call(90004, {}); }
    },
    updater: {
      check: function () { return window.vtl.call(100001, {}); },
      install: function () { return window.vtl.call(100002, {}); },
      restartLater: function () { return window.vtl.call(100003, {}); },
      lastResult: function () { return window.vtl.call(100004, {}); }
    },
    // Menus travel as their JSON text: {id, label, enabled, checked,
    // separator, role, accelerator, submenu}.
    tray: {
      show: function (args) {
        var menu = args && args.menu !== undefined ? JSON.stringify(args.menu) : undefined;
        return window.vtl.call(110001, { tooltip: args ? args.tooltip : undefined, icon: args ? args.icon : undefined, menuJson: menu });
      },
      hide: function () { return window.vtl.call(110002, {}); },
      isSupported: function () { return window.vtl.call(110003, {}); }
    },
    menu: {
      setWindowMenu: function (items) { return window.vtl.call(120001, { itemsJson: JSON.stringify(items || []) }); },
      popup: function (items) { return window.vtl.call(120002, { itemsJson: JSON.stringify(items || []) }); },
      isSupported: function () { return window.vtl.call(120003, {}); }
    },
    notifications: {
      show: function (args) { return window.vtl.call(130001, args); },
      isSupported: function () { return window.vtl.call(130002, {}); }
    },
    shortcuts: {
      register: function (args) { return window.vtl.call(140001, args); },
      unregister: function (args) { return window.vtl.call(140002, args); },
      unregisterAll: function () { return window.vtl.call(140003, {}); },
      isSupported: function () { return window.vtl.call(140004, {}); }
    },
    autostart: {
      enable: function (args) { return window.vtl.call(150001, { argsJson: JSON.stringify((args && args.args) || []) }); },
      disable: function () { return window.vtl.call(150002, {}); },
      isEnabled: function () { return window.vtl.call(150003, {}); },
      isSupported: function () { return window.vtl.call(150004, {}); }
    },
    events: {
      onCloseQuery: function () { window.vtl.app.close(); },
      // Set by the page: function ({args, cwd}) for each later launch of the app.
      onSecondInstance: null,
      // Set by the page: function ({received, total}) while an update downloads.
      onUpdateProgress: null,
      // Set by the page: a click on the tray icon; function ({id, source})
      // for a menu choice (source: "tray", "window" or "popup"); a click on
      // a notification; function ({accelerator}) for a global shortcut.
      onTrayClick: null,
      onMenu: null,
      onNotificationClick: null,
      onShortcut: null
    }
  };
  // Events the host sends as data ({event: ...}), heard for the page's life.
  window.chrome.webview.addEventListener("message", function (event) {
    var data = event.data;
    if (!data) return;
    if (data.event === "secondInstance") {
      var handler = window.vtl.events.onSecondInstance;
      if (typeof handler === "function") handler({ args: data.args, cwd: data.cwd });
    } else if (data.event === "updateProgress") {
      var progress = window.vtl.events.onUpdateProgress;
      if (typeof progress === "function") progress({ received: data.received, total: data.total });
    } else if (data.event === "trayClick") {
      var tray = window.vtl.events.onTrayClick;
      if (typeof tray === "function") tray();
    } else if (data.event === "menu") {
      var menu = window.vtl.events.onMenu;
      if (typeof menu === "function") menu({ id: data.id, source: data.source });
    } else if (data.event === "notificationClick") {
      var notification = window.vtl.events.onNotificationClick;
      if (typeof notification === "function") notification();
    } else if (data.event === "shortcut") {
      var shortcut = window.vtl.events.onShortcut;
      if (typeof shortcut === "function") shortcut({ accelerator: data.accelerator });
    }
  });
})();
