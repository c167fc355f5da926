#include "platform/win32/atomic_write.h"

#include <algorithm>

#include "platform/random_bytes.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel::win32 {

namespace {

// Temporary files are named "~vtl<random>.tmp"; earlier versions named them
// "~vtl<process>-<count>.tmp", which the same pattern finds.
constexpr char16_t kTemporaryPattern[] = u"~vtl*.tmp";

ustring FolderWithSeparator(const ustring& path) {
  const size_t last = path.find_last_of(u"\\/");
  return last == ustring::npos ? ustring() : path.substr(0, last + 1);
}

ustring NameOf(const ustring& path) {
  const size_t last = path.find_last_of(u"\\/");
  return last == ustring::npos ? path : path.substr(last + 1);
}

// Removes the temporary files that writers killed mid-write left in the
// folder. A writer keeps its temporary file open, unshared, until it has
// its final name, so one that can be opened here belongs to nobody.
void RemoveAbandonedTemporaries(const ustring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(W(folder + kTemporaryPattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const ustring name = FromW(found.cFileName);
    UniqueHandle file(CreateFileW(W(folder + name), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) continue;
    // Only the file of that name itself, never what a link of that name points at.
    const auto final = FinalPathOf(file.Get());
    if (final && NameOf(*final) == name) DeleteByHandle(file.Get());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A new file beside the target under a name nobody can guess (in
// `temporary`), opened unshared with the rights to rename and delete it.
UniqueHandle CreateTemporaryBeside(const ustring& folder, ustring& temporary, DWORD& error) {
  for (unsigned attempt = 0; attempt < 8; ++attempt) {
    try {
      temporary = folder + u"~vtl" + Utf8ToUtf16(RandomHex(8)) + u".tmp";
    } catch (...) {
      error = ERROR_GEN_FAILURE;
      return UniqueHandle();
    }
    UniqueHandle file(CreateFileW(W(temporary), GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return UniqueHandle();
}

// The target's attributes and creation time, given to the new file.
void KeepMetadata(const ustring& target, HANDLE replacement) {
  UniqueHandle existing(CreateFileW(W(target), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  FILE_BASIC_INFO basic{};
  if (!existing || !GetFileInformationByHandleEx(existing.Get(), FileBasicInfo, &basic, sizeof basic)) return;
  FILE_BASIC_INFO kept{};  // times left at 0 stay as they are
  kept.CreationTime = basic.CreationTime;
  kept.FileAttributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (kept.FileAttributes == 0) kept.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(replacement, FileBasicInfo, &kept, sizeof kept);
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    if (!::WriteFile(file, bytes + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const ustring& path, const void* data, size_t size,
                                      const AtomicWriteOptions& options) {
  return WriteFileAtomically(
      path, [&](const AtomicBlockWriter& write) { return write(data, size); }, options);
}

AtomicWriteResult WriteFileAtomically(const ustring& path,
                                      const std::function<bool(const AtomicBlockWriter& write)>& produce,
                                      const AtomicWriteOptions& options) {
  const PathAllowed& allowed = options.allowed;
  const DWORD existing = GetFileAttributesW(W(path));
  const bool replacing = existing != INVALID_FILE_ATTRIBUTES && options.replaceExisting;
  if (existing != INVALID_FILE_ATTRIBUTES && !options.replaceExisting)
    return {AtomicWriteStep::Replace, ERROR_ALREADY_EXISTS};
  // What could not be opened for writing cannot be replaced either.
  if (replacing && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return {AtomicWriteStep::Create, ERROR_ACCESS_DENIED};
  }
  const ustring folder = FolderWithSeparator(path);
  DWORD error = ERROR_SUCCESS;
  ustring temporary;
  UniqueHandle file = CreateTemporaryBeside(folder, temporary, error);
  if (!file) return {AtomicWriteStep::Create, error};
  const auto discard = [&](AtomicWriteStep step, DWORD code) {
    DeleteByHandle(file.Get());
    file.Reset();
    return AtomicWriteResult{step, code};
  };
  // The folder as it really is now: a link or a swapped folder shows here.
  if (!HandleAllowed(file.Get(), allowed)) {
    DeleteMadeElsewhere(std::move(file), temporary);
    return {AtomicWriteStep::Refused, ERROR_ACCESS_DENIED};
  }
  // Only in a folder the write may use.
  RemoveAbandonedTemporaries(folder);
  if (replacing) KeepMetadata(path, file.Get());
  const HANDLE target = file.Get();
  bool produced = false;
  try {
    produced = produce([target](const void* data, size_t size) { return WriteAll(target, data, size); });
  } catch (...) {
    // Whoever gave the blocks failed: nothing of the new file stays.
    discard(AtomicWriteStep::Write, ERROR_READ_FAULT);
    throw;
  }
  // On the disk before it takes the target's name: a kill then leaves the
  // old file or the whole new one.
  if (!produced || !FlushFileBuffers(file.Get())) return discard(AtomicWriteStep::Write, GetLastError());
  // One rename, by the handle still held: the name never stands empty.
  if (!RenameByHandle(file.Get(), path, options.replaceExisting))
    return discard(AtomicWriteStep::Replace, GetLastError());
  // Where the file went, wherever the folder's name pointed at the rename.
  if (!HandleAllowed(file.Get(), allowed)) {
    DeleteMadeElsewhere(std::move(file), path);
    return {AtomicWriteStep::Refused, ERROR_ACCESS_DENIED};
  }
  return {};
}

}  // namespace vantrel::win32
