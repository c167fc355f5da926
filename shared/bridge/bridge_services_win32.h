#pragma once
// The native services' system side on Windows: files and folders with the
// system's error texts, the shell, the clipboard and a lock named per user
// session that the application's instances share.
#include "shared/bridge/bridge_services.h"

namespace vantrel {

class TWin32BridgeServices : public IBridgeServices {
 public:
  std::optional<ustring> CanonicalPath(const ustring& path) override;
  TFileStat Stat(const ustring& path) override;
  std::string ReadWholeFile(const ustring& path, uint64_t maxSize) override;
  void AppendToFile(const ustring& path, const std::string& bytes) override;
  void CopyFileTo(const ustring& from, const ustring& to, bool overwrite) override;
  void MoveFileTo(const ustring& from, const ustring& to, bool overwrite) override;
  std::vector<TFolderEntry> ListFolder(const ustring& path) override;
  void CreateFolders(const ustring& path) override;
  void ReplaceFileContents(const ustring& path, const std::string& bytes) override;
  void ReplaceFileFrom(const ustring& path, TByteSource& source) override;
  std::shared_ptr<TByteSource> OpenFileSource(const ustring& path) override;
  void ShellOpen(const ustring& target) override;
  void ShowInFolder(const ustring& path) override;
  ustring ReadClipboardText() override;
  void WriteClipboardText(const ustring& text) override;
  void WithInstanceLock(const ustring& name, const std::function<void()>& work) override;
};

}  // namespace vantrel
