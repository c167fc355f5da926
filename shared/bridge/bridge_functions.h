/*
 * Lists every bridge function once, as an X-macro row of code name, numeric id and page name, and
 * expands that list twice. One expansion builds the TBridgeFunction enumeration, whose values are
 * the ids pages post. The other builds PageNameOf, which maps an id back to its page name. Editing
 * a row changes both places together. Ids are grouped by area: the area number times 10000, plus a
 * running index, so files use 30001 onward and the updater uses 100001 onward.
 */
#pragma once
// The bridge's functions: the one table the dispatcher, the permission
// groups, the page-side script's tests (tests/js), the shell tests and the
// documentation agree with. A page calls window.vtl.<name>, which posts
// {id: <number>, ...}.
#include <cstdint>

namespace vantrel {

// X(name in the code, number, name on the page)
#define VANTREL_BRIDGE_FUNCTIONS(X)                                   \
  X(Hello, 10001, "vtl.hello")                                        \
  X(IsRuntime, 10002, "vtl.isRuntime")                                \
  X(OpenFile, 20001, "vtl.dialogs.openFile")                          \
  X(SaveFile, 20002, "vtl.dialogs.saveFile")                          \
  X(SelectFolder, 20003, "vtl.dialogs.selectFolder")                  \
  X(MessageDialog, 20004, "vtl.dialogs.message")                      \
  X(ConfirmDialog, 20005, "vtl.dialogs.confirm")                      \
  X(FileExists, 30001, "vtl.files.fileExists")                        \
  X(FileDelete, 30002, "vtl.files.deleteFile")                        \
  X(WriteTextFile, 30003, "vtl.files.writeTextFile")                  \
  X(ReadTextFile, 30004, "vtl.files.readTextFile")                    \
  X(ReadFile, 30005, "vtl.files.readFile")                            \
  X(WriteFile, 30006, "vtl.files.writeFile")                          \
  X(AppendTextFile, 30007, "vtl.files.appendTextFile")                \
  X(FileCopy, 30008, "vtl.files.copyFile")                            \
  X(FileMove, 30009, "vtl.files.moveFile")                            \
  X(Stat, 30010, "vtl.files.stat")                                    \
  X(FilePaths, 30011, "vtl.files.getPaths")                           \
  X(DirExists, 40001, "vtl.folders.dirExists")                        \
  X(DeleteDir, 40002, "vtl.folders.deleteDir")                        \
  X(GetTempDir, 40003, "vtl.folders.getTempDir")                      \
  X(GetUserDocumentsDir, 40004, "vtl.folders.getUserDocumentsDir")    \
  X(GetUserDesktopDir, 40005, "vtl.folders.getUserDesktopDir")        \
  X(ListDir, 40006, "vtl.folders.listDir")                            \
  X(CreateDir, 40007, "vtl.folders.createDir")                        \
  X(GetAppDataDir, 40008, "vtl.folders.getAppDataDir")                \
  X(AppClose, 50001, "vtl.app.close")                                 \
  X(InFullscreen, 50002, "vtl.app.inFullscreen")                      \
  X(EnterFullscreen, 50003, "vtl.app.enterFullscreen")                \
  X(ExitFullscreen, 50004, "vtl.app.exitFullscreen")                  \
  X(GetArgs, 50005, "vtl.app.getArgs")                                \
  X(WindowGetTitle, 60001, "vtl.window.getTitle")                     \
  X(WindowSetTitle, 60002, "vtl.window.setTitle")                     \
  X(WindowGetBounds, 60003, "vtl.window.getBounds")                   \
  X(WindowSetBounds, 60004, "vtl.window.setBounds")                   \
  X(WindowMinimize, 60005, "vtl.window.minimize")                     \
  X(WindowMaximize, 60006, "vtl.window.maximize")                     \
  X(WindowRestore, 60007, "vtl.window.restore")                       \
  X(WindowSetAlwaysOnTop, 60008, "vtl.window.setAlwaysOnTop")         \
  X(WindowHide, 60009, "vtl.window.hide")                             \
  X(WindowShow, 60010, "vtl.window.show")                             \
  X(ShellOpenExternal, 70001, "vtl.shell.openExternal")               \
  X(ShellOpenPath, 70002, "vtl.shell.openPath")                       \
  X(ShellShowInFolder, 70003, "vtl.shell.showInFolder")               \
  X(ClipboardReadText, 80001, "vtl.clipboard.readText")               \
  X(ClipboardWriteText, 80002, "vtl.clipboard.writeText")             \
  X(StoreGet, 90001, "vtl.store.get")                                 \
  X(StoreSet, 90002, "vtl.store.set")                                 \
  X(StoreDelete, 90003, "vtl.store.delete")                           \
  X(StoreKeys, 90004, "vtl.store.keys")                               \
  X(UpdaterCheck, 100001, "vtl.updater.check")                        \
  X(UpdaterInstall, 100002, "vtl.updater.install")                    \
  X(UpdaterRestartLater, 100003, "vtl.updater.restartLater")          \
  X(UpdaterLastResult, 100004, "vtl.updater.lastResult")              \
  X(TrayShow, 110001, "vtl.tray.show")                                \
  X(TrayHide, 110002, "vtl.tray.hide")                                \
  X(TrayIsSupported, 110003, "vtl.tray.isSupported")                  \
  X(MenuSetWindowMenu, 120001, "vtl.menu.setWindowMenu")              \
  X(MenuPopup, 120002, "vtl.menu.popup")                              \
  X(MenuIsSupported, 120003, "vtl.menu.isSupported")                  \
  X(NotificationShow, 130001, "vtl.notifications.show")               \
  X(NotificationIsSupported, 130002, "vtl.notifications.isSupported") \
  X(ShortcutRegister, 140001, "vtl.shortcuts.register")               \
  X(ShortcutUnregister, 140002, "vtl.shortcuts.unregister")           \
  X(ShortcutUnregisterAll, 140003, "vtl.shortcuts.unregisterAll")     \
  X(ShortcutIsSupported, 140004, "vtl.shortcuts.isSupported")         \
  X(AutostartEnable, 150001, "vtl.autostart.enable")                  \
  X(AutostartDisable, 150002, "vtl.autostart.disable")                \
  X(AutostartIsEnabled, 150003, "vtl.autostart.isEnabled")            \
  X(AutostartIsSupported, 150004, "vtl.autostart.isSupported")

// The fixed 32-bit underlying type holds every id (the largest is 150004) and gives the enum the
// same size on every platform.
enum class TBridgeFunction : int32_t {
// A row such as X(Hello, 10001, "vtl.hello") becomes "Hello = 10001,"; the trailing comma after
// the last row is allowed in an enum.
#define VANTREL_BRIDGE_ENUMERATOR(name, number, page) name = number,
  // Two rows with the same code name fail here as duplicate enumerators. Two rows with the same
  // number are allowed in the enum but fail in PageNameOf's switch as duplicate case labels.
  VANTREL_BRIDGE_FUNCTIONS(VANTREL_BRIDGE_ENUMERATOR)
#undef VANTREL_BRIDGE_ENUMERATOR
};

// The name a page calls the function by; nullptr for a number of none.
inline const char* PageNameOf(TBridgeFunction function) {
  // The switch has no default, so a value cast from an int that has no row matches no case.
  switch (function) {
// A row becomes "case TBridgeFunction::Hello: return "vtl.hello";". The returned literals have
// static storage, so the pointer stays valid.
#define VANTREL_BRIDGE_PAGE_NAME(name, number, page) \
  case TBridgeFunction::name:                        \
    return page;
    VANTREL_BRIDGE_FUNCTIONS(VANTREL_BRIDGE_PAGE_NAME)
#undef VANTREL_BRIDGE_PAGE_NAME
  }
  // This is reached only by values without a row, such as static_cast<TBridgeFunction>(12345).
  return nullptr;
}

}  // namespace vantrel
