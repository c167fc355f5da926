#pragma once
// The bridge's functions by number: the one table the dispatcher, the
// page-side script's tests (tests/js) and the documentation agree with.
// A page calls window.vtl.<name>, which posts {id: <number>, ...}.
#include <cstdint>

namespace vantrel {

enum class TBridgeFunction : int32_t {
  Hello = 10001,                 // vtl.hello
  IsRuntime = 10002,             // vtl.isRuntime
  OpenFile = 20001,              // vtl.dialogs.openFile
  SaveFile = 20002,              // vtl.dialogs.saveFile
  SelectFolder = 20003,          // vtl.dialogs.selectFolder
  MessageDialog = 20004,         // vtl.dialogs.message
  ConfirmDialog = 20005,         // vtl.dialogs.confirm
  FileExists = 30001,            // vtl.files.fileExists
  FileDelete = 30002,            // vtl.files.deleteFile
  WriteTextFile = 30003,         // vtl.files.writeTextFile
  ReadTextFile = 30004,          // vtl.files.readTextFile
  AppendTextFile = 30007,        // vtl.files.appendTextFile
  FileCopy = 30008,              // vtl.files.copyFile
  FileMove = 30009,              // vtl.files.moveFile
  Stat = 30010,                  // vtl.files.stat
  DirExists = 40001,             // vtl.folders.dirExists
  DeleteDir = 40002,             // vtl.folders.deleteDir
  GetTempDir = 40003,            // vtl.folders.getTempDir
  GetUserDocumentsDir = 40004,   // vtl.folders.getUserDocumentsDir
  GetUserDesktopDir = 40005,     // vtl.folders.getUserDesktopDir
  ListDir = 40006,               // vtl.folders.listDir
  CreateDir = 40007,             // vtl.folders.createDir
  GetAppDataDir = 40008,         // vtl.folders.getAppDataDir
  AppClose = 50001,              // vtl.app.close
  InFullscreen = 50002,          // vtl.app.inFullscreen
  EnterFullscreen = 50003,       // vtl.app.enterFullscreen
  ExitFullscreen = 50004,        // vtl.app.exitFullscreen
  WindowGetTitle = 60001,        // vtl.window.getTitle
  WindowSetTitle = 60002,        // vtl.window.setTitle
  WindowGetBounds = 60003,       // vtl.window.getBounds
  WindowSetBounds = 60004,       // vtl.window.setBounds
  WindowMinimize = 60005,        // vtl.window.minimize
  WindowMaximize = 60006,        // vtl.window.maximize
  WindowRestore = 60007,         // vtl.window.restore
  WindowSetAlwaysOnTop = 60008,  // vtl.window.setAlwaysOnTop
  ShellOpenExternal = 70001,     // vtl.shell.openExternal
  ShellOpenPath = 70002,         // vtl.shell.openPath
  ShellShowInFolder = 70003,     // vtl.shell.showInFolder
  ClipboardReadText = 80001,     // vtl.clipboard.readText
  ClipboardWriteText = 80002,    // vtl.clipboard.writeText
  StoreGet = 90001,              // vtl.store.get
  StoreSet = 90002,              // vtl.store.set
  StoreDelete = 90003,           // vtl.store.delete
  StoreKeys = 90004,             // vtl.store.keys
};

}  // namespace vantrel
