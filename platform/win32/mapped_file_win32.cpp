/*
 * Maps a whole file read-only into memory and can also read it at any offset through the open
 * handle. Open opens the file shared for reading and deleting, takes its size, and maps and views
 * the whole file unless it is empty. The object then owns three things: the view, the mapping and
 * the file handle, and the destructor gives them back in that order. ReadAt does not use the view:
 * it moves the handle's one shared position and reads, and a mutex keeps concurrent callers from
 * moving that position under each other.
 */
#include "platform/mapped_file.h"

#include <windows.h>

#include <algorithm>

#include "shared/base/errors.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel {

std::shared_ptr<const TMappedFile> TMappedFile::Open(const ustring& path) {
  // FILE_SHARE_DELETE lets other processes delete or rename the file while it is mapped, and
  // FILE_SHARE_READ lets them read it, but no one may open it for writing.
  win32::UniqueHandle file(CreateFileW(win32::W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // The message comes from GetLastError, so fail must be called right after the failing call,
  // before anything else can overwrite that code.
  const auto fail = [&](const char* what) {
    return EFileError(std::string(what) + " \"" + Utf16ToUtf8(path) + "\". " +
                      win32::SystemErrorMessage(GetLastError()));
  };
  if (!file) throw fail("Cannot open file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) throw fail("Cannot read file");
  std::shared_ptr<TMappedFile> mapped(new TMappedFile);
  mapped->size_ = static_cast<uint64_t>(size.QuadPart);
  // A zero-length file cannot be mapped with a size of 0, so no view is made; neither handle is
  // stored, and `file` closes the handle when this function returns.
  if (mapped->size_ == 0) return mapped;  // nothing to map
  win32::UniqueHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) throw fail("Cannot map file");
  const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
  if (!view) throw fail("Cannot map file");
  mapped->data_ = static_cast<const uint8_t*>(view);
  // Both handles are released to the object only after every step has succeeded; on any earlier
  // throw the UniqueHandles close the mapping and the file.
  mapped->handle_ = mapping.Release();
  mapped->file_ = file.Release();
  return mapped;
}

TMappedFile::~TMappedFile() {
  if (data_) UnmapViewOfFile(data_);
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  if (file_) CloseHandle(static_cast<HANDLE>(file_));
}

void TMappedFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  std::lock_guard<std::mutex> guard(readLock_);
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    // The handle's one position, moved under the lock.
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    // ReadFile takes a DWORD count, so the request is split into pieces of at most 1 GiB (2^30
    // bytes); a 3 GiB request takes three passes.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    // A read that returns 0 bytes means the end of the file came before `size` bytes were read,
    // and it throws rather than looping forever.
    if (!file_ || !SetFilePointerEx(static_cast<HANDLE>(file_), at, nullptr, FILE_BEGIN) ||
        !ReadFile(static_cast<HANDLE>(file_), out, want, &got, nullptr) || got == 0) {
      throw EFileError("Cannot read the program file. " + win32::SystemErrorMessage(GetLastError()));
    }
    out += got;
    offset += got;
    size -= got;
  }
}

}  // namespace vantrel
