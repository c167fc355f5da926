#pragma once
// The native services' system side on Windows: files and folders with the
// system's error texts, the shell, the clipboard and a lock named per user
// session that the application's instances share.
#include "shared/bridge/bridge_services.h"

namespace vantrel {

class TWin32BridgeServices : public IBridgeServices {
 public:
  std::optional<ustring> CanonicalPath(const ustring& path) override;
  // Each file operation opens what it acts on and judges that handle's
  // final path with `check`; reads, writes and listings then go through
  // the handle, so no link or folder swapped in later redirects them.
  TFileStat Stat(const ustring& path, const TPathCheck& check = {}) override;
  std::string ReadWholeFile(const ustring& path, uint64_t maxSize, const TPathCheck& check = {}) override;
  void AppendToFile(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) override;
  void CopyFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) override;
  void MoveFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) override;
  std::vector<TFolderEntry> ListFolder(const ustring& path, const TPathCheck& check = {}) override;
  void CreateFolders(const ustring& path, const TPathCheck& check = {}) override;
  void ReplaceFileContents(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) override;
  void ReplaceFileFrom(const ustring& path, TByteSource& source, const TPathCheck& check = {}) override;
  std::shared_ptr<TByteSource> OpenFileSource(const ustring& path, const TPathCheck& check = {}) override;
  void ShellOpen(const ustring& target) override;
  void ShowInFolder(const ustring& path) override;
  ustring ReadClipboardText() override;
  void WriteClipboardText(const ustring& text) override;
  void WithInstanceLock(const ustring& name, const std::function<void()>& work) override;
};

}  // namespace vantrel
