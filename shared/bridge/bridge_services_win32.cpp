#include "shared/bridge/bridge_services_win32.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/binary_file.h"
#include "platform/file_range_source.h"
#include "platform/win32/atomic_write.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/base/errors.h"
#include "shared/base/json_quote.h"

namespace vantrel {

namespace {
using win32::W;

[[noreturn]] void Fail(const ustring& what, DWORD code = GetLastError()) {
  throw EFileError(Utf16ToUtf8(what) + " " + win32::SystemErrorMessage(code));
}

int64_t UnixMs(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000) - 11644473600000LL;  // from 1601 to 1970
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
ustring WithoutLongPrefix(const ustring& path) {
  if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\\\" + path.substr(8);
  if (path.rfind(u"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::optional<ustring> FullPath(const ustring& path) {
  const DWORD needed = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetFullPathNameW(W(path), needed, buffer.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  return win32::FromW(buffer.c_str(), length);
}

// The final path of an existing file or folder: links, junctions and short
// names resolved.
std::optional<ustring> FinalPath(const ustring& path) {
  win32::UniqueHandle file(CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  const DWORD needed = GetFinalPathNameByHandleW(file.Get(), nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file.Get(), buffer.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= needed) return std::nullopt;
  return WithoutLongPrefix(win32::FromW(buffer.c_str(), length));
}

// Test runs name a file here instead of launching anything.
bool RecordedForTests(const char* kind, const ustring& target) {
  wchar_t log[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VANTREL_TEST_SHELL_LOG", log, MAX_PATH)) return false;
  const std::string line = std::string("{\"") + kind + "\":" + JsonQuoteUtf8(Utf16ToUtf8(target)) + "}\n";
  TWin32BridgeServices().AppendToFile(win32::FromW(log), line);
  return true;
}
}  // namespace

std::optional<ustring> TWin32BridgeServices::CanonicalPath(const ustring& path) {
  const ustring plain = WithoutLongPrefix(path);
  if (plain.rfind(u"\\\\.\\", 0) == 0) return std::nullopt;
  const auto full = FullPath(plain);
  // A reserved name (CON, NUL, ...) comes back as a device.
  if (!full || full->rfind(u"\\\\.\\", 0) == 0) return std::nullopt;
  // The longest part that exists is resolved; the rest follows as written.
  ustring head = *full, tail;
  while (true) {
    if (const auto final = FinalPath(head)) return *final + tail;
    const size_t separator = head.find_last_of(u'\\');
    if (separator == ustring::npos || separator + 1 >= head.size()) return *full;
    tail = head.substr(separator) + tail;
    head.resize(separator);
    if (head.size() == 2 && head[1] == u':') head += u'\\';  // the drive's root
    if (head.size() == 3 && head[1] == u':' && tail.size() > 1 && tail[0] == u'\\') tail.erase(0, 1);
    if (head.size() <= 3 && head[1] == u':') {
      const auto root = FinalPath(head);
      return root ? *root + (root->back() == u'\\' ? u"" : u"\\") + tail : *full;
    }
  }
}

TFileStat TWin32BridgeServices::Stat(const ustring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return {};
  TFileStat stat;
  stat.exists = true;
  stat.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  stat.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stat.modifiedMs = UnixMs(data.ftLastWriteTime);
  return stat;
}

std::string TWin32BridgeServices::ReadWholeFile(const ustring& path, uint64_t maxSize) {
  BinaryFile file(path, BinaryFile::Mode::Read);
  const uint64_t size = file.Size();
  if (size > maxSize)
    throw EFileError("The file is larger than " + std::to_string(maxSize >> 20) + " MB: " + Utf16ToUtf8(path));
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t read = file.Read(bytes.data() + done, bytes.size() - done);
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

void TWin32BridgeServices::AppendToFile(const ustring& path, const std::string& bytes) {
  win32::UniqueHandle file(
      CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) Fail(u"Cannot open file \"" + path + u"\".");
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0)
      Fail(u"Cannot write to \"" + path + u"\".");
    done += written;
  }
}

void TWin32BridgeServices::CopyFileTo(const ustring& from, const ustring& to, bool overwrite) {
  if (!CopyFileW(W(from), W(to), overwrite ? FALSE : TRUE)) Fail(u"Cannot copy \"" + from + u"\" to \"" + to + u"\".");
}

void TWin32BridgeServices::MoveFileTo(const ustring& from, const ustring& to, bool overwrite) {
  const DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(W(from), W(to), flags)) Fail(u"Cannot move \"" + from + u"\" to \"" + to + u"\".");
}

std::vector<TFolderEntry> TWin32BridgeServices::ListFolder(const ustring& path) {
  WIN32_FIND_DATAW found;
  const ustring pattern = path + (path.empty() || path.back() == u'\\' ? u"*" : u"\\*");
  HANDLE search = FindFirstFileExW(W(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) Fail(u"Cannot list \"" + path + u"\".");
  std::vector<TFolderEntry> entries;
  do {
    const ustring name = win32::FromW(found.cFileName);
    if (name == u"." || name == u"..") continue;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back({name, folder, (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

void TWin32BridgeServices::CreateFolders(const ustring& path) { ForceDirectories(path); }

void TWin32BridgeServices::ReplaceFileContents(const ustring& path, const std::string& bytes) {
  const win32::AtomicWriteResult written = win32::WriteFileAtomically(path, bytes.data(), bytes.size());
  if (written.failedStep != win32::AtomicWriteStep::Done) Fail(u"Cannot write \"" + path + u"\".", written.error);
}

void TWin32BridgeServices::ReplaceFileFrom(const ustring& path, TByteSource& source) {
  const win32::AtomicWriteResult written = win32::WriteFileAtomically(path, [&](const win32::AtomicBlockWriter& write) {
    std::vector<uint8_t> block(1u << 20);
    for (size_t got; (got = source.Read(block.data(), block.size())) > 0;)
      if (!write(block.data(), got)) return false;
    return true;
  });
  if (written.failedStep != win32::AtomicWriteStep::Done) Fail(u"Cannot write \"" + path + u"\".", written.error);
}

std::shared_ptr<TByteSource> TWin32BridgeServices::OpenFileSource(const ustring& path) {
  const int64_t size = FileSizeOf(path);
  if (size < 0) throw EFileError("File not found: " + Utf16ToUtf8(path));
  return std::make_shared<TFileRangeSource>(path, 0, static_cast<uint64_t>(size));
}

void TWin32BridgeServices::ShellOpen(const ustring& target) {
  if (RecordedForTests("open", target)) return;
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", W(target), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) Fail(u"Cannot open \"" + target + u"\".");
}

void TWin32BridgeServices::ShowInFolder(const ustring& path) {
  if (RecordedForTests("show", path)) return;
  PIDLIST_ABSOLUTE item = nullptr;
  if (FAILED(SHParseDisplayName(W(path), nullptr, &item, 0, nullptr)) || !item) Fail(u"Cannot find \"" + path + u"\".");
  const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  CoTaskMemFree(item);
  if (FAILED(shown)) Fail(u"Cannot show \"" + path + u"\".", static_cast<DWORD>(shown));
}

namespace {
// The clipboard is one per session and other programs hold it briefly.
class ClipboardScope {
 public:
  ClipboardScope() {
    for (int attempt = 0; attempt < 20 && !open_; ++attempt) {
      open_ = OpenClipboard(nullptr) != FALSE;
      if (!open_) Sleep(25);
    }
    if (!open_) throw EVantrelError("The clipboard is in use by another program");
  }
  ~ClipboardScope() { CloseClipboard(); }
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;

 private:
  bool open_ = false;
};
}  // namespace

ustring TWin32BridgeServices::ReadClipboardText() {
  ClipboardScope clipboard;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return {};
  const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
  if (!text) return {};
  ustring result = win32::FromW(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return result;
}

void TWin32BridgeServices::WriteClipboardText(const ustring& text) {
  ClipboardScope clipboard;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (!memory) throw EVantrelError("Not enough memory for the clipboard");
  auto* target = static_cast<wchar_t*>(GlobalLock(memory));
  memcpy(target, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  EmptyClipboard();
  // The clipboard owns the memory once it took it.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    GlobalFree(memory);
    throw EVantrelError("The clipboard refused the text");
  }
}

void TWin32BridgeServices::WithInstanceLock(const ustring& name, const std::function<void()>& work) {
  win32::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, W(u"Local\\Vantrel." + name)));
  if (!mutex) Fail(u"Cannot make the lock " + name + u".");
  // An instance that died holding it leaves it abandoned: taken over.
  const DWORD waited = WaitForSingleObject(mutex.Get(), 30000);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) throw EVantrelError("Another instance holds the store");
  struct Release {
    HANDLE handle;
    ~Release() { ReleaseMutex(handle); }
  } release{mutex.Get()};
  work();
}

}  // namespace vantrel
