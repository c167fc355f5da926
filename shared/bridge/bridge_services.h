#pragma once
// What the native services beyond the first sixteen commands need from the
// system: files and folders with their errors, the shell, the clipboard and
// a lock shared by the application's instances. Windows supplies the real
// ones (bridge_platform_win32); tests supply fakes. Failures throw
// EFileError (or EVantrelError) with the system's text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/base/byte_source.h"
#include "shared/base/ustring.h"
#include "shared/bridge/path_check.h"

namespace vantrel {

struct TFileStat {
  bool exists = false;
  bool folder = false;
  uint64_t size = 0;
  int64_t modifiedMs = 0;  // milliseconds since 1970-01-01 UTC
};

struct TFolderEntry {
  ustring name;
  bool folder = false;
  uint64_t size = 0;
};

class IBridgeServices {
 public:
  virtual ~IBridgeServices() = default;

  // The full path with ".", "..", links, junctions, short names and "\\?\"
  // forms resolved (as far as the path exists; the rest appended as
  // written); nothing for a path that names no file (a device, a malformed path).
  virtual std::optional<ustring> CanonicalPath(const ustring& path) = 0;
  virtual TFileStat Stat(const ustring& path, const TPathCheck& check = {}) = 0;
  // The whole file; throws when it is larger than `maxSize`.
  virtual std::string ReadWholeFile(const ustring& path, uint64_t maxSize, const TPathCheck& check = {}) = 0;
  // Adds the bytes at the end (the file is made when missing).
  virtual void AppendToFile(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) = 0;
  virtual void CopyFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) = 0;
  virtual void MoveFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) = 0;
  // The folder's entries (not "." and ".."); throws when it is missing.
  virtual std::vector<TFolderEntry> ListFolder(const ustring& path, const TPathCheck& check = {}) = 0;
  virtual void CreateFolders(const ustring& path, const TPathCheck& check = {}) = 0;
  // Replaces the file in one step: a failure leaves the old content whole.
  virtual void ReplaceFileContents(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) = 0;
  // The same with the bytes read from `source` as they come (never held whole).
  virtual void ReplaceFileFrom(const ustring& path, TByteSource& source, const TPathCheck& check = {}) = 0;
  // The file's bytes as the browser reads them, from disk.
  virtual std::shared_ptr<TByteSource> OpenFileSource(const ustring& path, const TPathCheck& check = {}) = 0;

  // Opens the address or file with the user's default program.
  virtual void ShellOpen(const ustring& target) = 0;
  // Shows the file selected in its folder.
  virtual void ShowInFolder(const ustring& path) = 0;

  virtual ustring ReadClipboardText() = 0;
  virtual void WriteClipboardText(const ustring& text) = 0;

  // Runs `work` while no other instance of the application runs work under
  // the same name.
  virtual void WithInstanceLock(const ustring& name, const std::function<void()>& work) = 0;
};

}  // namespace vantrel
