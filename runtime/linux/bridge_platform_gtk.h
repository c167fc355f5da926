#pragma once
// The bridge commands' system services on Linux: GTK's file choosers and
// message dialogs, the window system's clipboard, and files and folders
// through the POSIX services (judged where each descriptor really is).
#include "shared/bridge/bridge_platform.h"
#include "shared/bridge/bridge_services_posix.h"

namespace vantrel {

class TGtkBridgeServices : public TPosixBridgeServices {
 public:
  ustring ReadClipboardText() override;
  void WriteClipboardText(const ustring& text) override;
};

class TGtkBridgePlatform : public IBridgePlatform {
 public:
  explicit TGtkBridgePlatform(ustring messageTitle) : FMessageTitle(std::move(messageTitle)) {}

  std::optional<ustring> ShowFileDialog(TFileDialogKind kind, const TFileDialogSettings& settings) override;
  std::vector<ustring> ShowOpenFilesDialog(const TFileDialogSettings& settings) override;
  std::optional<ustring> ShowFolderDialog(const ustring& title) override;
  bool ShowMessageBox(const ustring& text, bool confirm) override;
  bool FileExists(const ustring& path) override;
  bool RemoveFile(const ustring& path, const TPathCheck& check = {}) override;
  bool DirectoryExists(const ustring& path) override;
  bool DeleteDirectory(const ustring& path, const TPathCheck& check = {}) override;
  void ForceDirectories(const ustring& path, const TPathCheck& check = {}) override;
  TWriteFileResult WriteWholeFile(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) override;
  ustring GetTempDirPath() override;
  ustring GetUserDocumentsDirPath() override;
  ustring GetUserDesktopDirPath() override;
  void ShowMessage(const ustring& text) override;
  ustring InvalidPathMessage() override;
  void RunLater(std::function<void()> work) override;

 private:
  ustring FMessageTitle;
  TPosixBridgeServices FFiles;
};

}  // namespace vantrel
