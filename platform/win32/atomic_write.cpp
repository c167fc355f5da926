#include "platform/win32/atomic_write.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel::win32 {

namespace {

ustring FolderWithSeparator(const ustring& path) {
  const size_t last = path.find_last_of(u"\\/");
  return last == ustring::npos ? ustring() : path.substr(0, last + 1);
}

// A new file beside the target, named so that two writers (two programs,
// two threads) never share one; its name is in `temporary`.
UniqueHandle CreateTemporaryBeside(const ustring& target, ustring& temporary, DWORD& error) {
  const ustring folder = FolderWithSeparator(target);
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "~vtl%lx-%llx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(GetTickCount64() * 64 + attempt));
    temporary = folder + Utf8ToUtf16(name);
    UniqueHandle file(CreateFileW(W(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporary.clear();
  return UniqueHandle();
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

AtomicWriteResult WriteFileAtomically(const ustring& path, const void* data, size_t size) {
  return WriteFileAtomically(path, [&](const AtomicBlockWriter& write) { return write(data, size); });
}

AtomicWriteResult WriteFileAtomically(const ustring& path,
                                      const std::function<bool(const AtomicBlockWriter& write)>& produce) {
  const DWORD existing = GetFileAttributesW(W(path));
  const bool replacing = existing != INVALID_FILE_ATTRIBUTES;
  // What could not be opened for writing cannot be replaced either.
  if (replacing && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return {AtomicWriteStep::Create, ERROR_ACCESS_DENIED};
  }
  ustring temporary;
  DWORD error = ERROR_SUCCESS;
  UniqueHandle file = CreateTemporaryBeside(path, temporary, error);
  if (!file) return {AtomicWriteStep::Create, error};
  const auto discard = [&](AtomicWriteStep step, DWORD code) {
    file.Reset();
    DeleteFileW(W(temporary));
    return AtomicWriteResult{step, code};
  };
  // On the disk before it takes the target's place: a crash then leaves
  // the old file or the whole new one.
  const HANDLE target = file.Get();
  bool produced = false;
  try {
    produced = produce([target](const void* data, size_t size) { return WriteAll(target, data, size); });
  } catch (...) {
    // Whoever gave the blocks failed: nothing of the new file stays.
    discard(AtomicWriteStep::Write, ERROR_READ_FAULT);
    throw;
  }
  if (!produced || !FlushFileBuffers(file.Get())) return discard(AtomicWriteStep::Write, GetLastError());
  file.Reset();
  if (replacing) {
    // Keeps the target's owner and creation time, and its attributes:
    // set again, as not every system's replacement carries them over.
    if (ReplaceFileW(W(path), W(temporary), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                     nullptr, nullptr)) {
      SetFileAttributesW(W(path), existing);
      return {};
    }
    error = GetLastError();
    // The target went away meanwhile: the finished file simply moves in.
    if (error != ERROR_FILE_NOT_FOUND) return discard(AtomicWriteStep::Replace, error);
  }
  if (!MoveFileExW(W(temporary), W(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return discard(AtomicWriteStep::Replace, GetLastError());
  }
  return {};
}

}  // namespace vantrel::win32
