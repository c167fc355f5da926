/*
 * Implements the stateless TSysUtils methods on Win32, shell and COM calls. The folder getters go
 * through GetSpecialFolderPath and then WithTrailingBackslash. The shell-based copy and delete go
 * through FileOperation with double-null-terminated lists. Process launches go through
 * StartProcess, which hands back owned handles. ShellExecAsAdminAndWait keeps the calling thread's
 * window messages flowing while it waits, through PumpPendingMessages. GetLnkFilePath uses COM and
 * so needs COM initialised on the calling thread.
 */
#include "platform/win32/sys_utils_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <vector>

#include "shared/base/errors.h"
#include "platform/com_ptr.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"

namespace vantrel {

using win32::FromW;
using win32::UniqueHandle;
using win32::W;

namespace {

// A path list for SHFileOperationW: the path and an extra terminating null.
std::wstring DoubleNullTerminated(const ustring& path) {
  // ustring holds UTF-16 units. Together with the wstring's own terminator, the pushed null gives
  // the two nulls SHFileOperationW needs: "C:\a" becomes "C:\a\0\0".
  std::wstring list(reinterpret_cast<const wchar_t*>(path.c_str()), path.size());
  list.push_back(L'\0');
  return list;
}

// True only when the shell reports success and no part was cancelled. `to` is null for deletes,
// which leaves pTo null.
bool FileOperation(UINT operation, const ustring& from, const ustring* to, FILEOP_FLAGS flags) {
  const std::wstring source = DoubleNullTerminated(from);
  const std::wstring target = to ? DoubleNullTerminated(*to) : std::wstring();
  SHFILEOPSTRUCTW op = {};
  op.wFunc = operation;
  op.pFrom = source.c_str();
  op.pTo = to ? target.c_str() : nullptr;
  op.fFlags = flags;
  // A cancelled operation can still return 0, so fAnyOperationsAborted has to be checked as well.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool DirectoryExists(const ustring& path) {
  const DWORD attributes = GetFileAttributesW(W(path));
  // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled
  // out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Runs the thread's pending window messages; false once WM_QUIT arrived
// (the application was told to terminate), which is posted again.
bool PumpPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PeekMessageW has already removed WM_QUIT from the queue. Posting it again with the same
      // exit code lets the outer message loop still see it and end.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

// Waits for a process, keeping the message loop alive without burning a core.
DWORD WaitForProcessWithMessages(HANDLE process) {
  DWORD exitCode = STILL_ACTIVE;
  for (;;) {
    if (!PumpPendingMessages()) break;
    // When the loop ends because of WM_QUIT, the process may still be running, and the exit code
    // read below is then STILL_ACTIVE (259).
    if (!GetExitCodeProcess(process, &exitCode) || exitCode != STILL_ACTIVE) break;
    // Wakes when the process ends or when any new input reaches this thread's queue; the next pass
    // pumps that input.
    MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
  }
  GetExitCodeProcess(process, &exitCode);
  return exitCode;
}

// Both handles close when this goes out of scope. The thread handle is kept only so that it gets
// closed.
struct ProcessHandles {
  UniqueHandle process;
  UniqueHandle thread;
};

bool StartProcess(const ustring& commandLine, DWORD flags, STARTUPINFOW* startup, bool inheritHandles,
                  const ustring& folder, ProcessHandles& out) {
  std::wstring line(reinterpret_cast<const wchar_t*>(commandLine.c_str()), commandLine.size());
  line.push_back(L'\0');  // CreateProcessW may write into the command line
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inheritHandles, flags, nullptr,
                      folder.empty() ? nullptr : W(folder), startup, &info)) {
    return false;
  }
  // The handles are owned only after a successful start; on failure `out` is left untouched.
  out.process = UniqueHandle(info.hProcess);
  out.thread = UniqueHandle(info.hThread);
  return true;
}

// Traces: 1.5 gives "1.50", then "1.5", then "1,5" under a comma locale. 10 gives "10.00", then
// "10." and "10", because stripping stops at the point. 0.004 gives "0.00", then "0", and then an
// empty string.
ustring FormatNumber(double value) {
  // "#.##" with the user's number settings: no digit for zero, at most two decimals.
  wchar_t raw[64];
  std::swprintf(raw, 64, L"%.2f", value);
  std::wstring text(raw);
  while (!text.empty() && text.back() == L'0') text.pop_back();
  if (!text.empty() && text.back() == L'.') text.pop_back();
  if (text == L"0") text.clear();
  wchar_t separator[8] = L".";
  // If GetLocaleInfoW fails, the separator stays ".".
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  const size_t point = text.find(L'.');
  if (point != std::wstring::npos) text.replace(point, 1, separator);
  return FromW(text.c_str(), text.size());
}

}  // namespace

ustring TSysUtils::WithTrailingBackslash(const ustring& path) {
  // An empty path becomes "\", which is why a failed folder query reports "\".
  return !path.empty() && path.back() == u'\\' ? path : path + u'\\';
}

ustring TSysUtils::GetSpecialFolderPath(int CSIDL) {
  wchar_t path[MAX_PATH] = {};
  // SHGFP_TYPE_CURRENT returns the folder's current location, including any redirection. On
  // failure the result is empty.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return FromW(path);
}

ustring TSysUtils::GetUserDesktopDirPath() { return WithTrailingBackslash(GetSpecialFolderPath(CSIDL_DESKTOP)); }
ustring TSysUtils::GetUserDocumentsDirPath() { return WithTrailingBackslash(GetSpecialFolderPath(CSIDL_PERSONAL)); }
ustring TSysUtils::GetUserAppDataDirPath() { return WithTrailingBackslash(GetSpecialFolderPath(CSIDL_APPDATA)); }
ustring TSysUtils::GetLocalAppDataDirPath() { return WithTrailingBackslash(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA)); }
ustring TSysUtils::GetProgramFilesDirPath() { return WithTrailingBackslash(GetSpecialFolderPath(CSIDL_PROGRAM_FILES)); }
ustring TSysUtils::GetSystemAppsDirPath() {
  // For example, "C:\Windows" becomes "C:\Windows\SystemApps\".
  return WithTrailingBackslash(WithTrailingBackslash(GetSpecialFolderPath(CSIDL_WINDOWS)) + u"SystemApps");
}

ustring TSysUtils::GetTempDirPath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, path);
  // A result of 0 means failure, and a result above MAX_PATH means the buffer was too small; both
  // give "\".
  if (length == 0 || length > MAX_PATH) return u"\\";
  wchar_t longPath[MAX_PATH + 1] = {};
  // The temporary path can hold 8.3 short names. They are expanded to the long form, and the short
  // form is kept when the expansion fails.
  const DWORD longLength = GetLongPathNameW(path, longPath, MAX_PATH);
  return WithTrailingBackslash(longLength && longLength <= MAX_PATH ? FromW(longPath) : FromW(path));
}

bool TSysUtils::ShellExec(const ustring& FilePath, const ustring& Arguments) {
  // ShellExecuteW returns an HINSTANCE-typed status: values above 32 mean success, and lower
  // values are error codes.
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(GetActiveWindow(), L"open", W(FilePath), W(Arguments), nullptr, SW_SHOWNORMAL)) > 32;
}

bool TSysUtils::ShellOpen(const ustring& FilePath) {
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(GetActiveWindow(), L"open", W(FilePath), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

bool TSysUtils::ShellExplore(const ustring& FilePath) {
  // "/select," makes Explorer open the item's folder with the item selected. The quotes keep paths
  // with spaces whole.
  const ustring params = u"/select, \"" + FilePath + u"\"";
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(GetActiveWindow(), L"open", L"explorer.exe", W(params), nullptr, SW_SHOWNORMAL)) > 32;
}

uint32_t TSysUtils::ShellExecAsAdminAndWait(HWND AHandle, const ustring& FilePath, const ustring& Params) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS returns the process handle to wait on. NOASYNC finishes the launch before
  // returning. FLAG_NO_UI suppresses the shell's error dialogs.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = AHandle;
  // "runas" asks for elevation. If the user declines, ShellExecuteExW fails and the result is 0,
  // the same value as an exit code of 0.
  info.lpVerb = L"runas";
  info.lpFile = W(FilePath);
  info.lpParameters = Params.empty() ? nullptr : W(Params);
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return 0;
  if (!info.hProcess) return 0;  // handed to an already running process
  UniqueHandle process(info.hProcess);
  return WaitForProcessWithMessages(process.Get());
}

uint32_t TSysUtils::ExecAndWait(const ustring& CommandLine) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  ProcessHandles handles;
  if (!StartProcess(CommandLine, 0, &startup, false, {}, handles)) return 0;
  // Unlike the elevated launch, this blocks without pumping messages. A failed start also returns
  // 0.
  WaitForSingleObject(handles.process.Get(), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(handles.process.Get(), &exitCode);
  return exitCode;
}

void TSysUtils::ExecCmd(const ustring& CMD, bool Wait) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  ProcessHandles handles;
  // The handles close on return. With Wait false, the process keeps running on its own.
  if (!StartProcess(CMD, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, &startup, false, {}, handles)) return;
  if (Wait) WaitForSingleObject(handles.process.Get(), INFINITE);
}

ustring TSysUtils::GetDosOutput(const ustring& CommandLine, const ustring& Work) {
  // bInheritHandle TRUE makes both pipe ends inheritable. The read end is then made
  // non-inheritable, so the child receives only the write end.
  SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, &security, 0)) return {};
  UniqueHandle readPipe(readRaw), writePipe(writeRaw);
  SetHandleInformation(readPipe.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  // The child shares this process's standard input, and its output and errors both go to the pipe.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writePipe.Get();
  startup.hStdError = writePipe.Get();
  ProcessHandles handles;
  const bool started = StartProcess(u"cmd.exe /C " + CommandLine, 0, &startup, true, Work, handles);
  // ReadFile fails with a broken pipe once the last write handle closes. While this process kept
  // its copy open, the read loop would never end.
  writePipe.Reset();  // only the child writes now, so the pipe ends with it
  if (!started) return {};

  ustring output;
  char buffer[255];
  DWORD got = 0;
  // Output bytes are decoded with the ANSI code page, up to 255 bytes per read. The first
  // MultiByteToWideChar call only measures the length.
  while (ReadFile(readPipe.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    const int length = MultiByteToWideChar(CP_ACP, 0, buffer, static_cast<int>(got), nullptr, 0);
    std::wstring piece(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, buffer, static_cast<int>(got), piece.data(), length);
    output += FromW(piece.c_str(), piece.size());
  }
  // The wait comes after the pipe is drained. Waiting first could hang if the child blocks on a
  // full pipe.
  WaitForSingleObject(handles.process.Get(), INFINITE);
  return output;
}

void TSysUtils::RestartApplication() {
  wchar_t path[MAX_PATH * 4] = {};
  // The new instance is started through the shell before this one posts its quit message, so for a
  // moment both instances run.
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  ShellOpen(FromW(path));
  PostQuitMessage(0);
}

void TSysUtils::EditWithMSPaint(const ustring& FilePath) {
  // For example "C:\Windows\System32\mspaint.exe". Nothing happens when the file is missing or is
  // a folder.
  const ustring paint = WithTrailingBackslash(GetSpecialFolderPath(CSIDL_SYSTEM)) + u"mspaint.exe";
  const DWORD attributes = GetFileAttributesW(W(paint));
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ShellExec(paint, u"\"" + FilePath + u"\"");
  }
}

bool TSysUtils::DeleteDirectory(const ustring& DirPath) {
  // FOF_SILENT hides the progress window, and FOF_NOCONFIRMATION answers every prompt with yes.
  const bool deleted = FileOperation(FO_DELETE, DirPath, nullptr, FOF_SILENT | FOF_NOCONFIRMATION);
  // Some shells refuse a folder named with its trailing backslash: try the
  // plain name before reporting, so the folder is really gone.
  if (DirPath.size() > 1 && DirPath.back() == u'\\' && DirectoryExists(DirPath)) {
    // For example, when "C:\x\" still exists after the first attempt, "C:\x" is tried and that
    // attempt's result is returned. The size check keeps a lone "\" from becoming empty.
    return FileOperation(FO_DELETE, DirPath.substr(0, DirPath.size() - 1), nullptr, FOF_SILENT | FOF_NOCONFIRMATION);
  }
  return deleted;
}

bool TSysUtils::CopyDirectory(const ustring& FromDirPath, const ustring& ToDirPath) {
  // FOF_FILESONLY applies wildcards to files only, and FOF_NOCONFIRMMKDIR creates missing target
  // folders without asking.
  return FileOperation(FO_COPY, FromDirPath, &ToDirPath,
                       FOF_SILENT | FOF_NOCONFIRMATION | FOF_FILESONLY | FOF_NOCONFIRMMKDIR);
}

bool TSysUtils::CopyFile(const ustring& FromPath, const ustring& ToPath) {
  // There is no FOF_SILENT here, so the shell may show its progress window.
  return FileOperation(FO_COPY, FromPath, &ToPath, FOF_NOCONFIRMATION | FOF_FILESONLY);
}

void TSysUtils::GetDirectoryFiles(const ustring& RootDir, bool IncludeDirs, std::vector<ustring>& FileList,
                                  const ustring& FileMask) {
  // The list is cleared first, so a missing folder gives an empty list.
  FileList.clear();
  if (!DirectoryExists(RootDir)) return;
  const ustring root = WithTrailingBackslash(RootDir);
  // Two passes over the same mask: folders first (only when IncludeDirs is set), then files, so
  // every folder comes before every file. Entries are full paths, one level deep.
  for (const bool wantDirs : {true, false}) {
    if (wantDirs && !IncludeDirs) continue;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(W(root + FileMask), &data);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const ustring name = FromW(data.cFileName);
      if (name == u"." || name == u"..") continue;
      const bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (isDir == wantDirs) FileList.push_back(root + name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
  }
}

int64_t TSysUtils::GetSizeOfFile(const ustring& FilePath) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(W(FilePath), &data);
  // -1 when nothing matches. With a wildcard, the size is that of the first match.
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  return data.nFileSizeLow;  // 4 GiB and more are not supported
}

int64_t TSysUtils::GetSizeOfDir(const ustring& DirPath, bool IncludeSubdirs) {
  std::vector<ustring> files;
  // Only entries directly in the folder are listed. Subfolder entries are skipped by the check
  // below, so the total covers the files directly in DirPath.
  GetDirectoryFiles(DirPath, IncludeSubdirs, files, u"*.*");
  int64_t total = 0;
  for (const ustring& file : files) {
    if (!DirectoryExists(file)) total += GetSizeOfFile(file);
  }
  return total;
}

int64_t TSysUtils::GetSubdirectoriesCount(const ustring& DirPath) {
  std::vector<ustring> entries;
  GetDirectoryFiles(DirPath, true, entries, u"*.*");
  int64_t count = 0;
  // Each directly contained folder counts once.
  for (const ustring& entry : entries) count += DirectoryExists(entry) ? 1 : 0;
  return count;
}

ustring TSysUtils::GetParentDirPath(const ustring& Path) {
  // For example "C:\a\b" becomes "C:\a\b\..", which resolves to "C:\a" and is returned as "C:\a\".
  // If GetFullPathNameW returns 0, the unresolved form is returned with a backslash added.
  const ustring up = Path + u"\\..";
  wchar_t full[MAX_PATH * 4] = {};
  const DWORD length = GetFullPathNameW(W(up), MAX_PATH * 4, full, nullptr);
  return WithTrailingBackslash(length ? FromW(full, length) : up);
}

ustring TSysUtils::ExpandFileNameRelBaseDir(const ustring& FileName, const ustring& BaseDir) {
  // For example "..\f.txt" with base "C:\a\b" becomes "C:\a\b\..\f.txt", which canonicalises to
  // "C:\a\f.txt". Paths of MAX_PATH characters or more are returned joined but not canonicalised.
  const ustring joined = PathIsRelativeW(W(FileName)) ? WithTrailingBackslash(BaseDir) + FileName : FileName;
  wchar_t canonical[MAX_PATH] = {};
  if (joined.size() < MAX_PATH && PathCanonicalizeW(canonical, W(joined))) return FromW(canonical);
  return joined;
}

bool TSysUtils::FilesHaveSameDateTime(const ustring& File1Path, const ustring& File2Path) {
  WIN32_FILE_ATTRIBUTE_DATA first, second;
  if (!GetFileAttributesExW(W(File1Path), GetFileExInfoStandard, &first)) {
    throw EFileError("File not found: \"" + Utf16ToUtf8(File1Path) + "\"");
  }
  if (!GetFileAttributesExW(W(File2Path), GetFileExInfoStandard, &second)) {
    throw EFileError("File not found: \"" + Utf16ToUtf8(File2Path) + "\"");
  }
  // A FILETIME counts 100 ns units split into two halves, combined here into one 64-bit value.
  // Writes 0.5 ms apart count as the same time, and writes exactly 1 ms apart do not.
  auto ticks = [](const FILETIME& t) { return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  const int64_t difference = ticks(first.ftLastWriteTime) - ticks(second.ftLastWriteTime);
  return difference < 10000 && difference > -10000;  // 100 ns ticks: within a millisecond
}

bool TSysUtils::IsValidFilePath(const ustring& FileName) {
  ustring rest = FileName;
  // Walks from the last component back to the first: "C:\a\b.txt" checks "b.txt", then "a", then
  // "C:". False as soon as any part is reported as an invalid name.
  while (!rest.empty()) {
    const size_t separator = rest.find_last_of(u"\\/");
    if (!MoveFileW(nullptr, W(rest)) && GetLastError() == ERROR_ALREADY_EXISTS) return false;
    const ustring part = separator == ustring::npos ? rest : rest.substr(separator + 1);
    if (GetFileAttributesW(W(part)) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_INVALID_NAME) return false;
    if (separator == ustring::npos) break;
    rest = rest.substr(0, separator);
  }
  return true;
}

void TSysUtils::RemoveUTFBoomFromFile(const ustring& FilePath) {
  UniqueHandle file(CreateFileW(W(FilePath), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EFileError("Cannot open file \"" + Utf16ToUtf8(FilePath) + "\"");
  // The file is opened without sharing, so no one else writes while the content shifts. A file
  // shorter than 3 bytes throws.
  unsigned char head[3];
  DWORD got = 0;
  if (!ReadFile(file.Get(), head, 3, &got, nullptr) || got < 3) {
    throw EFileError("Cannot read file \"" + Utf16ToUtf8(FilePath) + "\"");
  }
  // EF BB BF is the UTF-8 byte order mark. Any other start leaves the file untouched.
  if (head[0] != 0xEF || head[1] != 0xBB || head[2] != 0xBF) return;
  std::vector<char> chunk(1048576);
  LARGE_INTEGER readAt{}, writeAt{};
  readAt.QuadPart = 3;
  // Shifts the content 3 bytes toward the start in 1 MiB chunks; writes lag reads by 3 bytes, so
  // they never overwrite unread data. A 10-byte file reads 7 bytes at offset 3, writes them at 0,
  // then reads 0 bytes and stops.
  for (;;) {
    SetFilePointerEx(file.Get(), readAt, nullptr, FILE_BEGIN);
    if (!ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) || got == 0) break;
    SetFilePointerEx(file.Get(), writeAt, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(file.Get(), chunk.data(), got, &written, nullptr);
    readAt.QuadPart += got;
    writeAt.QuadPart += got;
  }
  SetFilePointerEx(file.Get(), writeAt, nullptr, FILE_BEGIN);
  // Cuts the 3 bytes left over at the end: the 10-byte file becomes 7 bytes long.
  SetEndOfFile(file.Get());
}

// Empty on any failure, including when COM is not initialised on this thread. SLGP_UNCPRIORITY
// prefers the target's UNC form.
ustring TSysUtils::GetLnkFilePath(const ustring& LnkFilePath) {
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return {};
  }
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
      FAILED(file->Load(W(LnkFilePath), STGM_READ))) {
    return {};
  }
  wchar_t target[MAX_PATH] = {};
  WIN32_FIND_DATAW data;
  if (FAILED(link->GetPath(target, MAX_PATH, &data, SLGP_UNCPRIORITY))) return {};
  return FromW(target);
}

bool TSysUtils::ExtractExeIcon(const ustring& FilePath, HBITMAP& Bitmap) {
  HICON extracted = ExtractIconW(GetModuleHandleW(nullptr), W(FilePath), 0);
  // ExtractIconW returns 1 when the file is not an executable, library or icon file, and null when
  // the file has no icon.
  if (!extracted || reinterpret_cast<INT_PTR>(extracted) == 1) return false;
  const win32::UniqueIcon icon(extracted);
  ICONINFO info = {};
  GetIconInfo(icon.Get(), &info);
  // Copies the caller does not get: given back here.
  const win32::UniqueGdiObject<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
  BITMAP bits = {};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bits, &bits);
  const int width = bits.bmWidth;
  // A monochrome icon has no color bitmap; its mask stacks the AND and XOR halves, so a 32x64 mask
  // gives a 32x32 picture.
  const int height = info.hbmColor ? bits.bmHeight : bits.bmHeight / 2;
  HDC screen = GetDC(nullptr);
  {
    // The memory DC is deleted at the end of this block, before the screen DC is released.
    const win32::UniqueResource<win32::ZeroIsNone<HDC, &DeleteDC>> memory(CreateCompatibleDC(screen));
    Bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory.Get(), Bitmap);
    DrawIconEx(memory.Get(), 0, 0, icon.Get(), width, height, 0, nullptr, DI_NORMAL);
    // Selecting the old object back frees Bitmap from the DC, so the caller can use it.
    SelectObject(memory.Get(), old);
  }
  ReleaseDC(nullptr, screen);
  return true;
}

ustring TSysUtils::FormatByteSize(int64_t Bytes) {
  constexpr double kKB = 1024.0, kMB = 1048576.0, kGB = 1073741824.0;
  const double value = static_cast<double>(Bytes);
  // 1536 bytes gives 1.5 and "1.5 KB". Exactly 1024 is not above kKB, so it gives "1024 bytes".
  if (value > kGB) return FormatNumber(value / kGB) + u" GB";
  if (value > kMB) return FormatNumber(value / kMB) + u" MB";
  if (value > kKB) return FormatNumber(value / kKB) + u" KB";
  return FormatNumber(value) + u" bytes";
}

ustring TSysUtils::GetComputerNetName() {
  wchar_t name[256] = {};
  DWORD size = 256;
  // Gives the NetBIOS computer name, or an empty string on failure.
  return GetComputerNameW(name, &size) ? FromW(name) : ustring();
}

ustring TSysUtils::GetUserFromWindows() {
  wchar_t name[260] = {};
  DWORD size = 260;
  // Gives "Unknown" when the name cannot be read.
  return GetUserNameW(name, &size) ? FromW(name) : u"Unknown";
}

void TSysUtils::PressKey(WORD VirtualKey) {
  // Sends a key press and then its release, both flagged as extended keys, with the scan code
  // mapped from the virtual key.
  const auto scan = static_cast<BYTE>(MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC));
  keybd_event(static_cast<BYTE>(VirtualKey), scan, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(static_cast<BYTE>(VirtualKey), scan, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

int32_t TSysUtils::TrueFontWidth(HFONT AFont, const ustring& Str) {
  HDC screen = GetDC(nullptr);
  // The font is selected into the screen DC only for the measurement and restored before the DC is
  // released. The width is in screen pixels.
  HGDIOBJ old = SelectObject(screen, AFont);
  SIZE size = {};
  GetTextExtentPoint32W(screen, W(Str), static_cast<int>(Str.size()), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size.cx;
}

bool TSysUtils::CheckEdgeIsInstalled(const ustring& EdgeLoaderDllPath) {
  const DWORD attributes = GetFileAttributesW(W(EdgeLoaderDllPath));
  // A missing file or a folder is rejected before any attempt to load it.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The library is unloaded when `library` goes out of scope at return.
  const win32::UniqueModule library(LoadLibraryW(W(EdgeLoaderDllPath)));
  if (!library) return false;
  using GetVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  const auto getVersion = reinterpret_cast<GetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(library.Get(), "GetAvailableCoreWebView2BrowserVersionString")));
  bool installed = false;
  if (getVersion) {
    LPWSTR version = nullptr;
    getVersion(nullptr, &version);  // its status code is not examined
    // A null path asks the loader about the installed runtime. Any non-empty version string counts
    // as installed, and the string, allocated by the loader with CoTaskMemAlloc, is freed here.
    installed = version && version[0] != L'\0';
    if (version) CoTaskMemFree(version);
  }
  return installed;
}

}  // namespace vantrel
