#pragma once
// Makes a packaged application: the runtime program with the package appended.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/code_signing.h"
#include "tools/pack/installer_script.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/resource_edits.h"

namespace vantrel::pack {

struct PackJob {
  std::string runtimePath;                                      // VantrelRuntime.exe as built
  std::string appDir;                                           // the web application's folder
  std::string iniPath;                                          // vtl.ini
  std::string loaderPath;                                       // WebView2LoaderWin64.dll, required unless noLoader
  bool noLoader = false;                                        // the program relies on a loader already beside it
  std::string installerPath;                                    // optional WebView2Installer.exe
  std::vector<std::pair<std::string, std::string>> extraFiles;  // (stored name, file)
  std::string dirName;              // folder in the package; default: DirName of vtl.ini (which it then replaces)
  bool followOutsideLinks = false;  // pack links that lead outside the app folder
  std::string outputPath;
  std::optional<bool> deflate;  // all deflated, all stored, or (unset) by type
  ResourceEdits resourceEdits;  // applied to the runtime copy before the package
  SigningKeys signing;          // when given, the finished program is signed
  std::string setupPath;        // when given, a per-user setup program (NSIS) is made too
  std::string msiPath;          // when given, a Windows Installer package (wixl) is made too
  std::string debPath;          // when given (Linux runtime), a Debian package (dpkg-deb) is made too
  std::string devUrl;           // when given, a development build opening this dev server
  std::string appVersion;       // the app's version for updates; default: --product-version's, else 1.0.0.0
  std::function<void(const std::string& phase, uint64_t done, uint64_t total)> onProgress;
  std::function<void(const std::string& text)> onWarning;  // things worth a look that do not stop packing
};

// The entries a job puts into the package, in order. Checks first that the
// program made of them can start (vtl.ini's required keys and identifier, a
// loader, the start page) and throws EVantrelError naming the file at fault.
// Whether the runtime program is a Linux (ELF) program, not a Windows one.
bool IsLinuxRuntime(const std::string& path);

std::vector<PackageEntry> CollectEntries(const PackJob& job);

struct PackResult {
  uint64_t contentSize = 0;  // the files' bytes
  uint64_t packageSize = 0;  // the package appended to the program
};

// What the installers of the job's program hold (read from its vtl.ini and
// resource edits).
InstallerSpec InstallerSpecOf(const PackJob& job);

// Writes the output through temporary files in the output's folder and
// renames it into place only when everything worked and the package's
// directory reads back as written; throws EVantrelError with a clear message
// otherwise and leaves no output behind. The installers asked for follow,
// made from the finished program.
PackResult RunPackJob(const PackJob& job);

}  // namespace vantrel::pack
