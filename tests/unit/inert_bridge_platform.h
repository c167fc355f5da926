/*
 * Answers every IBridgePlatform call with a fixed value, so bridge code can run in tests without
 * the system; no method looks at the paths or path checks it is given.
 */
#pragma once
// A bridge platform that answers without touching the system: every file
// exists, dialogs pick a fixed file, nothing is written or shown.
#include <functional>
#include <string>

#include "shared/bridge/bridge_platform.h"

namespace vantrel::test {

class InertBridgePlatform : public IBridgePlatform {
 public:
  std::optional<ustring> ShowFileDialog(TFileDialogKind, const TFileDialogSettings&) override { return u"C:\\a.txt"; }
  std::vector<ustring> ShowOpenFilesDialog(const TFileDialogSettings&) override { return {u"C:\\a.txt"}; }
  std::optional<ustring> ShowFolderDialog(const ustring&) override { return u"C:\\"; }
  // A confirming box counts as declined and a plain one as acknowledged, so tests see the path
  // where the user refuses.
  bool ShowMessageBox(const ustring&, bool confirm) override { return !confirm; }
  bool FileExists(const ustring&) override { return true; }
  // Reports success without consulting the path check, so refusals by the check are never
  // exercised here.
  bool RemoveFile(const ustring&, const TPathCheck&) override { return true; }
  bool DirectoryExists(const ustring&) override { return true; }
  bool DeleteDirectory(const ustring&, const TPathCheck&) override { return true; }
  void ForceDirectories(const ustring&, const TPathCheck&) override {}
  TWriteFileResult WriteWholeFile(const ustring&, const std::string&, const TPathCheck&) override { return {}; }
  ustring GetTempDirPath() override { return u"C:\\Temp\\"; }
  ustring GetUserDocumentsDirPath() override { return u"C:\\Docs\\"; }
  ustring GetUserDesktopDirPath() override { return u"C:\\Desk\\"; }
  void ShowMessage(const ustring&) override {}
  // Runs the work at once on the caller's stack, so anything posted for later has finished before
  // the posting call returns.
  void RunLater(std::function<void()> work) override { work(); }
  ustring InvalidPathMessage() override { return u"Invalid name."; }
};

}  // namespace vantrel::test
