#pragma once
// The native services' system side on Linux: files and folders judged by
// where each open descriptor really is (the kernel names it), whole-file
// writes renamed in place relative to the folder judged, the shell through
// the desktop's default handler, and a lock the application's instances
// share. The clipboard belongs to the window system: not here.
#include "shared/bridge/bridge_services.h"

namespace vantrel {

class TPosixBridgeServices : public IBridgeServices {
 public:
  std::optional<ustring> CanonicalPath(const ustring& path) override;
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

  // Removes the name itself (a link, never what it points at) from its
  // folder, judged where that folder really is; false when it could not.
  bool RemoveName(const ustring& path, const TPathCheck& check = {});
  // Removes a folder and all it holds, links as links; false when any of it stays.
  bool RemoveTree(const ustring& path, const TPathCheck& check = {});
};

}  // namespace vantrel
