/*
 * Implements the Windows side of the binary file and path helpers. BinaryFile keeps one handle and
 * its path in Impl: the constructor opens the handle, and Read, Write, Seek, Size and Flush use
 * it. Each throws EFileError with a message built by Describe when it fails. The free functions
 * query, create, rename and delete files by path, and DecodeAnsi turns bytes in the system's ANSI
 * code page into a ustring.
 */
#include "platform/binary_file.h"
#include "shared/base/text_file.h"

#include "shared/base/path_root.h"
#include "shared/base/errors.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel {

using win32::FromW;
using win32::W;

namespace {
// The default code is taken by GetLastError at the call itself, so callers must call Describe
// right after the failing system call; passing an explicit code overrides it.
std::string Describe(const char* what, const ustring& path, DWORD code = GetLastError()) {
  return std::string(what) + " \"" + Utf16ToUtf8(path) + "\". " + win32::SystemErrorMessage(code);
}
}  // namespace

struct BinaryFile::Impl {
  win32::UniqueHandle file;
  ustring path;
};

// Read opens the file for reading only and the other modes open it for writing. Only
// CreateTruncate creates or empties the file; every other mode needs the file to exist already.
// Other processes may read the file while it is open, but may not write or delete it.
BinaryFile::BinaryFile(const ustring& path, Mode mode) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_WRITE;
  const DWORD disposition = mode == Mode::CreateTruncate ? CREATE_ALWAYS : OPEN_EXISTING;
  impl_->file = win32::UniqueHandle(
      CreateFileW(W(path), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!impl_->file) {
    throw EFileError(Describe(mode == Mode::CreateTruncate ? "Cannot create file" : "Cannot open file", path));
  }
}

BinaryFile::~BinaryFile() = default;

// Returns the count of bytes read, which may be less than size and is 0 at the end of the file, so
// callers loop to get more.
size_t BinaryFile::Read(void* buffer, size_t size) {
  DWORD got = 0;
  if (!ReadFile(impl_->file.Get(), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    throw EFileError(Describe("Cannot read file", impl_->path));
  }
  return got;
}

void BinaryFile::Write(const void* buffer, size_t size) {
  DWORD written = 0;
  // A write of zero bytes makes no call. A short write counts as a failure, so a normal return
  // means all size bytes were written.
  if (size && (!WriteFile(impl_->file.Get(), buffer, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
    throw EFileError(Describe("Cannot write file", impl_->path));
  }
}

void BinaryFile::Seek(uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  // The position is an absolute offset from the start of the file.
  if (!SetFilePointerEx(impl_->file.Get(), to, nullptr, FILE_BEGIN)) {
    throw EFileError(Describe("Cannot seek in file", impl_->path));
  }
}

uint64_t BinaryFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(impl_->file.Get(), &size)) throw EFileError(Describe("Cannot read file", impl_->path));
  return static_cast<uint64_t>(size.QuadPart);
}

void BinaryFile::Flush() {
  if (!FlushFileBuffers(impl_->file.Get())) throw EFileError(Describe("Cannot write file", impl_->path));
}

// Returns -1 when the path cannot be queried or names a folder. Otherwise the two 32-bit halves
// are joined: high 1 and low 16 give 4294967312.
int64_t FileSizeOf(const ustring& path) {
  // The one file named: no wildcard matching, and a folder has no size.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return -1;
  }
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FileExists(const ustring& path) {
  // A path that cannot be queried counts as absent.
  const DWORD attributes = GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const ustring& path) {
  const DWORD attributes = GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each missing folder from the root down by testing every prefix that ends at a separator,
// and then the full path. Trailing separators are dropped first, but never below three characters,
// so "C:\" stays whole. For "C:\a\b" with a root of length 3, the prefixes tested are "C:\a" and
// "C:\a\b".
void ForceDirectories(const ustring& path) {
  ustring p = path;
  while (p.size() > 3 && (p.back() == u'\\' || p.back() == u'/')) p.pop_back();
  // A drive, share or long-path prefix is there or not: never created.
  const size_t root = WindowsPathRootLength(p);
  for (size_t i = root + 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != u'\\' && p[i] != u'/') continue;
    const ustring part = p.substr(0, i);
    const DWORD attributes = GetFileAttributesW(W(part));
    // An existing prefix is used as it is. If it is a file, the loop stops with an error instead
    // of creating anything under it.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw EFileError("Cannot create folder \"" + Utf16ToUtf8(part) + "\". It is a file.");
      }
      continue;
    }
    // ERROR_ALREADY_EXISTS is not treated as a failure, because the folder may have been made
    // between the check and the create.
    if (!CreateDirectoryW(W(part), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw EFileError(Describe("Cannot create folder", part));
    }
  }
}

void RenameFile(const ustring& from, const ustring& to) {
  // Replaces an existing file at the destination; the error message names only the source path.
  if (!MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING)) {
    throw EFileError(Describe("Cannot rename file", from));
  }
}

// Any failure is ignored, including a missing file.
void DeleteFileIfPresent(const ustring& path) { DeleteFileW(W(path)); }

ustring DecodeAnsi(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // Uses two calls: the first measures the UTF-16 length and the second converts into a buffer of
  // that size. Empty input returns empty without making either call.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), out.data(), length);
  return FromW(out.c_str(), out.size());
}

}  // namespace vantrel
