#include "shared/bridge/bridge_services_win32.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/atomic_write.h"
#include "platform/win32/handle_paths.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/base/errors.h"
#include "shared/base/json_quote.h"
#include "shared/base/path_root.h"
#include "shared/bridge/file_scope.h"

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

using win32::WithoutLongPrefix;

std::optional<ustring> FullPath(const ustring& path) {
  const DWORD needed = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetFullPathNameW(W(path), needed, buffer.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  return win32::FromW(buffer.c_str(), length);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing file or folder (links followed); none when it is missing.
win32::UniqueHandle OpenExisting(const ustring& path, DWORD access, DWORD share = kShareAll) {
  return win32::UniqueHandle(
      CreateFileW(W(path), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool Missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

[[noreturn]] void RefuseOutside(const ustring& path) { throw EFileError(OutsideScopeText(path)); }

// The final path of an existing file or folder: links, junctions and short
// names resolved.
std::optional<ustring> FinalPath(const ustring& path) {
  const win32::UniqueHandle file = OpenExisting(path, 0);
  return file ? win32::FinalPathOf(file.Get()) : std::nullopt;
}

// Opens what the path names and fails unless `check` allows where it really is.
win32::UniqueHandle OpenChecked(const ustring& path, DWORD access, const TPathCheck& check, DWORD share = kShareAll) {
  win32::UniqueHandle file = OpenExisting(path, access, share);
  if (!file) Fail(u"Cannot open \"" + path + u"\".");
  if (!win32::HandleAllowed(file.Get(), check)) RefuseOutside(path);
  return file;
}

void WriteAllTo(HANDLE file, const std::string& bytes, const ustring& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      Fail(u"Cannot write to \"" + path + u"\".");
    done += written;
  }
}

// The bytes of an open file, read as the browser asks for them.
class THandleSource final : public TByteSource {
 public:
  THandleSource(win32::UniqueHandle file, uint64_t size) : file_(std::move(file)), left_(size), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t Read(uint8_t* buffer, size_t size) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>({size, left_, 1u << 24}));
    if (want == 0) return 0;
    if (!ReadFile(file_.Get(), buffer, want, &got, nullptr))
      throw EFileError(win32::SystemErrorMessage(GetLastError()));
    left_ -= got;
    return got;
  }

 private:
  win32::UniqueHandle file_;
  uint64_t left_, size_;
};

uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

void ThrowIfFailed(const win32::AtomicWriteResult& written, const ustring& path) {
  switch (written.failedStep) {
    case win32::AtomicWriteStep::Done:
      return;
    case win32::AtomicWriteStep::Refused:
      RefuseOutside(path);
    default:
      Fail(u"Cannot write \"" + path + u"\".", written.error);
  }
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

TFileStat TWin32BridgeServices::Stat(const ustring& path, const TPathCheck& check) {
  // Whatever cannot be opened even for its attributes counts as missing.
  const win32::UniqueHandle file = OpenExisting(path, FILE_READ_ATTRIBUTES);
  if (!file) return {};
  if (!win32::HandleAllowed(file.Get(), check)) RefuseOutside(path);
  BY_HANDLE_FILE_INFORMATION data;
  if (!GetFileInformationByHandle(file.Get(), &data)) Fail(u"Cannot read \"" + path + u"\".");
  TFileStat stat;
  stat.exists = true;
  stat.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  stat.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stat.modifiedMs = UnixMs(data.ftLastWriteTime);
  return stat;
}

std::string TWin32BridgeServices::ReadWholeFile(const ustring& path, uint64_t maxSize, const TPathCheck& check) {
  const win32::UniqueHandle file = OpenChecked(path, GENERIC_READ, check, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const uint64_t size = SizeOf(file.Get());
  if (size > maxSize)
    throw EFileError("The file is larger than " + std::to_string(maxSize >> 20) + " MB: " + Utf16ToUtf8(path));
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) Fail(u"Cannot read \"" + path + u"\".");
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

void TWin32BridgeServices::AppendToFile(const ustring& path, const std::string& bytes, const TPathCheck& check) {
  // An existing file is opened where it really is; a missing one is made
  // as a new file of that name, never through a link of that name (a
  // dangling link would make its target).
  for (int attempt = 0; attempt < 3; ++attempt) {
    win32::UniqueHandle file(CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      if (!win32::HandleAllowed(file.Get(), check)) RefuseOutside(path);
      return WriteAllTo(file.Get(), bytes, path);
    }
    if (!Missing(GetLastError())) Fail(u"Cannot open file \"" + path + u"\".");
    file.Reset(CreateFileW(W(path), FILE_APPEND_DATA | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      if (!win32::HandleAllowed(file.Get(), check)) {
        win32::DeleteMadeElsewhere(std::move(file), path);
        RefuseOutside(path);
      }
      return WriteAllTo(file.Get(), bytes, path);
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      Fail(u"Cannot open file \"" + path + u"\".");
  }
  // Neither there to open nor free to make: a link that leads nowhere.
  throw EFileError("Cannot open file \"" + Utf16ToUtf8(path) + "\": a link that leads nowhere");
}

void TWin32BridgeServices::CopyFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check) {
  const win32::UniqueHandle source = OpenChecked(from, GENERIC_READ, check, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const HANDLE input = source.Get();
  const auto written = win32::WriteFileAtomically(
      to,
      [input](const win32::AtomicBlockWriter& write) {
        std::vector<uint8_t> block(1u << 20);
        for (DWORD got = 0;;) {
          if (!ReadFile(input, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) return false;
          if (got == 0) return true;
          if (!write(block.data(), got)) return false;
        }
      },
      {check, overwrite});
  // A target that exists is kept when it may not be replaced: the writer
  // finds it before it makes anything.
  if (written.failedStep == win32::AtomicWriteStep::Replace && written.error == ERROR_ALREADY_EXISTS)
    Fail(u"Cannot copy to \"" + to + u"\".", ERROR_FILE_EXISTS);
  ThrowIfFailed(written, to);
}

void TWin32BridgeServices::MoveFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check) {
  const win32::UniqueHandle source = OpenChecked(from, DELETE | FILE_READ_ATTRIBUTES, check);
  const auto before = win32::FinalPathOf(source.Get());
  if (!win32::RenameByHandle(source.Get(), to, overwrite)) {
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE) Fail(u"Cannot move \"" + from + u"\" to \"" + to + u"\".", error);
    // Another volume: the file's bytes go over, then the original goes.
    CopyFileTo(from, to, overwrite, check);
    win32::DeleteByHandle(source.Get());
    return;
  }
  // Where it landed, wherever the names pointed at the rename: taken back when outside.
  if (!win32::HandleAllowed(source.Get(), check)) {
    if (before) win32::RenameByHandle(source.Get(), *before, false);
    RefuseOutside(to);
  }
}

std::vector<TFolderEntry> TWin32BridgeServices::ListFolder(const ustring& path, const TPathCheck& check) {
  // Listed through the folder's handle, so the names are of the folder judged.
  const win32::UniqueHandle folder = OpenChecked(path, FILE_LIST_DIRECTORY, check);
  std::vector<TFolderEntry> entries;
  std::vector<uint8_t> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder.Get(), kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t offset = 0;;) {
      const auto* item = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      const ustring name = win32::FromW(item->FileName, item->FileNameLength / sizeof(wchar_t));
      if (name != u"." && name != u"..") {
        const bool isFolder = (item->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back({name, isFolder, static_cast<uint64_t>(item->EndOfFile.QuadPart)});
      }
      if (item->NextEntryOffset == 0) break;
      offset += item->NextEntryOffset;
    }
  }
  if (GetLastError() != ERROR_NO_MORE_FILES) Fail(u"Cannot list \"" + path + u"\".");
  return entries;
}

void TWin32BridgeServices::CreateFolders(const ustring& path, const TPathCheck& check) {
  const auto full = FullPath(path);
  if (!full) Fail(u"Cannot make the folder \"" + path + u"\".", ERROR_INVALID_NAME);
  ustring folder = *full;
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  // A drive, share or long-path prefix is there or not: never created. Each
  // level made is judged where it really landed, and taken back when that
  // is outside; the folder asked for is judged even when it was there.
  for (size_t i = WindowsPathRootLength(folder) + 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != u'\\' && folder[i] != u'/') continue;
    const ustring level = folder.substr(0, i);
    if (GetFileAttributesW(W(level)) != INVALID_FILE_ATTRIBUTES) continue;
    if (!CreateDirectoryW(W(level), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      Fail(u"Cannot make the folder \"" + level + u"\".");
    }
    if (!check) continue;
    win32::UniqueHandle made = OpenExisting(level, DELETE | FILE_READ_ATTRIBUTES);
    if (made && win32::HandleAllowed(made.Get(), check)) continue;
    if (made) {
      win32::DeleteMadeElsewhere(std::move(made), level);
    } else {
      // Made, but no longer found by its name: the name led elsewhere as it
      // was made. The new (empty) folder is taken back wherever the name
      // leads outside while it is tried.
      for (int attempt = 0; attempt < 20; ++attempt) {
        win32::UniqueHandle elsewhere = OpenExisting(level, DELETE | FILE_READ_ATTRIBUTES);
        if (elsewhere && !win32::HandleAllowed(elsewhere.Get(), check))
          win32::DeleteMadeElsewhere(std::move(elsewhere), level);
        Sleep(1);
      }
    }
    RefuseOutside(path);
  }
  const win32::UniqueHandle made = OpenChecked(folder, FILE_READ_ATTRIBUTES, check);
  BY_HANDLE_FILE_INFORMATION data;
  if (GetFileInformationByHandle(made.Get(), &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    Fail(u"Cannot make the folder \"" + folder + u"\".", ERROR_ALREADY_EXISTS);
}

void TWin32BridgeServices::ReplaceFileContents(const ustring& path, const std::string& bytes, const TPathCheck& check) {
  ThrowIfFailed(win32::WriteFileAtomically(path, bytes.data(), bytes.size(), {check}), path);
}

void TWin32BridgeServices::ReplaceFileFrom(const ustring& path, TByteSource& source, const TPathCheck& check) {
  const auto written =
      win32::WriteFileAtomically(path,
                                 [&](const win32::AtomicBlockWriter& write) {
                                   std::vector<uint8_t> block(1u << 20);
                                   for (size_t got; (got = source.Read(block.data(), block.size())) > 0;)
                                     if (!write(block.data(), got)) return false;
                                   return true;
                                 },
                                 {check});
  ThrowIfFailed(written, path);
}

std::shared_ptr<TByteSource> TWin32BridgeServices::OpenFileSource(const ustring& path, const TPathCheck& check) {
  win32::UniqueHandle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EFileError("File not found: " + Utf16ToUtf8(path));
  if (!win32::HandleAllowed(file.Get(), check)) RefuseOutside(path);
  const uint64_t size = SizeOf(file.Get());
  return std::make_shared<THandleSource>(std::move(file), size);
}

void TWin32BridgeServices::ShellOpen(const ustring& target) {
  // Beyond the program's own list, whatever Windows itself counts as
  // dangerous to open (file types installed programs added among them).
  if (target.find(u"://") == ustring::npos && target.rfind(u"mailto:", 0) != 0) {
    ustring name = target;
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    const wchar_t* extension = PathFindExtensionW(W(name));
    if (extension && *extension && AssocIsDangerous(extension))
      throw EFileError("Programs and scripts are not opened: " + Utf16ToUtf8(target));
  }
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
