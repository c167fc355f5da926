/*
 * Converts paths between a Windows path and its Linux path. Under Wine it asks kernel32 for Wine's
 * own conversion functions. When a function is not found or gives no answer, it falls back to a
 * plain text conversion. Each answer is copied out and then freed with HeapFree on the process
 * heap.
 */
#include "engines/standin/wine_paths_win32.h"

#include <windows.h>

namespace vantrel::standin {

namespace {
// Exported by Wine's kernel32; both answers live on the process heap.
using ToUnix = char*(CDECL*)(LPCWSTR);
using ToDos = WCHAR*(CDECL*)(LPCSTR);

template <typename T>
T WineFunction(const char* name) {
  // GetProcAddress gives null when kernel32 exports no such name, which is the case outside Wine,
  // so callers must test the result.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
}  // namespace

std::string LinuxPathOf(const ustring& windowsPath) {
  if (const auto toUnix = WineFunction<ToUnix>("wine_get_unix_file_name")) {
    if (char* path = toUnix(reinterpret_cast<LPCWSTR>(windowsPath.c_str()))) {
      std::string result(path);
      HeapFree(GetProcessHeap(), 0, path);
      return result;
    }
  }
  // The fallback keeps the path's text unchanged and only re-encodes it from UTF-16 to UTF-8.
  return Utf16ToUtf8(windowsPath);
}

ustring WindowsPathOf(const std::string& linuxPath) {
  if (const auto toDos = WineFunction<ToDos>("wine_get_dos_file_name")) {
    if (WCHAR* path = toDos(linuxPath.c_str())) {
      ustring result(reinterpret_cast<const char16_t*>(path));
      HeapFree(GetProcessHeap(), 0, path);
      return result;
    }
  }
  // For example, "/home/a/f.txt" becomes "Z:\home\a\f.txt".
  ustring result = u"Z:" + Utf8ToUtf16(linuxPath);
  for (char16_t& c : result)
    if (c == u'/') c = u'\\';
  return result;
}

}  // namespace vantrel::standin
