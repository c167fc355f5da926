#pragma once
// What an open handle names and what can be done to it by the handle alone:
// its final path, renaming and deleting it. Acting on the handle instead of
// a path means a link or folder swapped in after the open cannot redirect
// the operation.
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/win32/unique_handle.h"
#include "shared/base/ustring.h"

namespace vantrel::win32 {

// Whether an operation may act on what it opened or created, judged by
// that file's final path (links, junctions and short names resolved).
using PathAllowed = std::function<bool(const ustring& finalPath)>;

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
ustring WithoutLongPrefix(const ustring& path);

// The final path of the open file or folder, in its plain form; nothing
// when the system cannot name it.
std::optional<ustring> FinalPathOf(HANDLE file);

// Whether the open file's final path is known and allowed.
bool HandleAllowed(HANDLE file, const PathAllowed& allowed);

// Gives the open file (opened with DELETE access) the name `to` (a full
// path on the same volume); false with the system's code set when it failed.
bool RenameByHandle(HANDLE file, const ustring& to, bool replaceExisting);

// Deletes the open file or empty folder (opened with DELETE access) once
// every handle to it is closed.
bool DeleteByHandle(HANDLE file);

// Deletes what an operation made through `path` and found where it may not
// be, and closes it. Windows deletes the file the handle holds; a system
// that deletes by a name it resolves again (Wine) may miss it when a link
// was swapped meanwhile, so once it is closed (it may have been opened
// unshared) the names that may lead to it are tried too, each only while
// it leads to this very file.
void DeleteMadeElsewhere(UniqueHandle made, const ustring& path);

}  // namespace vantrel::win32
