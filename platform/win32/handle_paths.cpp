/*
 * Names, checks, renames and deletes files through their open handles instead of their paths.
 * FinalPathOf asks Windows for the path a handle has now. HandleAllowed checks that path with the
 * caller's predicate and confirms the path leads back to the same file. DeleteMadeElsewhere
 * deletes a refused file by its handle and then searches its names again to remove it.
 */
#include "platform/win32/handle_paths.h"

#include <cstring>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel::win32 {

// Strips the long-path prefix so callers see ordinary paths: "\\?\UNC\srv\x" becomes "\\srv\x" and
// "\\?\C:\x" becomes "C:\x".
ustring WithoutLongPrefix(const ustring& path) {
  if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\\\" + path.substr(8);
  if (path.rfind(u"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::optional<ustring> FinalPathOf(HANDLE file) {
  // The first call returns the size needed including the terminator. The second call must then
  // return a shorter length; otherwise the path changed in between and nothing is returned.
  const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= needed) return std::nullopt;
  return WithoutLongPrefix(FromW(buffer.c_str(), length));
}

namespace {
// The volume serial number plus the file index identify a file whatever its name.
bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& first, const BY_HANDLE_FILE_INFORMATION& second) {
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) && SameIdentity(first, second);
}
}  // namespace

bool HandleAllowed(HANDLE file, const PathAllowed& allowed) {
  // Without a predicate, every handle passes.
  if (!allowed) return true;
  const auto path = FinalPathOf(file);
  if (!path || !allowed(*path)) return false;
  // Windows names the file the handle holds; a system that names it by
  // resolving its path again (Wine) may name another file when a link was
  // swapped meanwhile. The name must lead to this very file now, and be
  // named the same from there.
  const UniqueHandle again(CreateFileW(W(*path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The reopened handle must be the same file by identity and must report the same final path.
  return again && SameFile(file, again.Get()) && FinalPathOf(again.Get()) == path;
}

// Places the new name right after the FILE_RENAME_INFO struct. The name is given by its byte
// length rather than a terminator. Because the rename goes through the handle, it moves this very
// file even if its old name was changed meanwhile.
bool RenameByHandle(HANDLE file, const ustring& to, bool replaceExisting) {
  const size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, to.data(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

bool DeleteByHandle(HANDLE file) {
  // Marks the file for deletion; it disappears once the last handle to it is closed.
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Reads the handle's identity and final path before deleting through the handle. Then, for 20
// rounds about 1 ms apart, it reopens the given path and the final path and deletes whichever is
// the same file. When the identity cannot be read, only the handle deletion happens.
void DeleteMadeElsewhere(UniqueHandle made, const ustring& path) {
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(made.Get(), &identity) != FALSE;
  const auto final = FinalPathOf(made.Get());
  DeleteByHandle(made.Get());
  made.Reset();
  for (int attempt = 0; known && attempt < 20; ++attempt) {
    for (const ustring* name : {&path, final ? &*final : nullptr}) {
      if (!name) continue;
      const UniqueHandle other(CreateFileW(W(*name), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      BY_HANDLE_FILE_INFORMATION found{};
      if (other && GetFileInformationByHandle(other.Get(), &found) && SameIdentity(found, identity))
        DeleteByHandle(other.Get());
    }
    Sleep(1);
  }
}

}  // namespace vantrel::win32
