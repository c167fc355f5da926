#pragma once
// The bridge's functions by number: the one table the dispatcher, the
// page-side script's tests (tests/js) and the documentation agree with.
// A page calls window.vtl.<name>, which posts {id: <number>, ...}.
#include <cstdint>

namespace vantrel {

enum class TBridgeFunction : int32_t {
  Hello = 10001,                // vtl.hello
  IsRuntime = 10002,            // vtl.isRuntime
  OpenFile = 20001,             // vtl.dialogs.openFile
  SaveFile = 20002,             // vtl.dialogs.saveFile
  FileExists = 30001,           // vtl.files.fileExists
  DeleteFile = 30002,           // vtl.files.deleteFile
  WriteTextFile = 30003,        // vtl.files.writeTextFile
  DirExists = 40001,            // vtl.folders.dirExists
  DeleteDir = 40002,            // vtl.folders.deleteDir
  GetTempDir = 40003,           // vtl.folders.getTempDir
  GetUserDocumentsDir = 40004,  // vtl.folders.getUserDocumentsDir
  GetUserDesktopDir = 40005,    // vtl.folders.getUserDesktopDir
  AppClose = 50001,             // vtl.app.close
  InFullscreen = 50002,         // vtl.app.inFullscreen
  EnterFullscreen = 50003,      // vtl.app.enterFullscreen
  ExitFullscreen = 50004,       // vtl.app.exitFullscreen
};

}  // namespace vantrel
