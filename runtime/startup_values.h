#pragma once
// The values start-up leaves behind: written once while the program starts,
// only read afterwards, freed when the process ends.
#include <memory>

#include "shared/base/ustring.h"
#include "shared/package/exe_utils.h"
#include "shared/config/mem_ini_file.h"
#include "shared/package/package_password.h"
#include "shared/package/zip_archive.h"

namespace vantrel {

// Name of the configuration section all keys live in.
inline constexpr char16_t kAppSection[] = u"App";

struct TStartupValues {
  std::unique_ptr<TExeUtils> ExeUtils;
  std::unique_ptr<TZipArchive> ExeZip;
  std::unique_ptr<TMemIniFile> ProjectINI;
  ustring AppID;
  ustring AppName;
  ustring AppDirName;
  ustring AppIndexHtml;
  ustring AppDataDirPath;      // ends with a backslash
  ustring BrowserDataDirPath;  // the browser's data, inside AppDataDirPath; ends with a separator
  // A development build's dev server address (empty for a release build).
  ustring DevUrl;
  // Started by a running instance for a window of the app's pages (its
  // arguments are the identifier and the address), with the proof of it.
  bool ChildInstance = false;
};

// The process's start-up values.
TStartupValues& Startup();

}  // namespace vantrel
