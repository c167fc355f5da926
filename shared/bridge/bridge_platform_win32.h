/*
 * Declares the Windows implementation of IBridgePlatform. It holds the caption used for message
 * boxes and a queue that defers work to the UI thread.
 */
#pragma once
// The bridge commands' system services on Windows: common item dialogs,
// files and folders, message boxes.
#include "platform/win32/ui_thread_queue.h"
#include "shared/bridge/bridge_platform.h"

namespace vantrel {

class TWin32BridgePlatform : public IBridgePlatform {
 public:
  // messageTitle becomes the caption of ShowMessageBox and ShowMessage.
  explicit TWin32BridgePlatform(ustring messageTitle) : FMessageTitle(std::move(messageTitle)) {}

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
  // The work waits in FQueue until the UI thread runs it, outside the current WebView2 event
  // handler.
  void RunLater(std::function<void()> work) override { FQueue.Post(std::move(work)); }

 private:
  ustring FMessageTitle;
  // Constructed together with the platform, so the platform itself must be created on the UI
  // thread.
  win32::UiThreadQueue FQueue;  // made on the UI thread with the platform
};

}  // namespace vantrel
