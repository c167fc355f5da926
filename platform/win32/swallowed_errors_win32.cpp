/*
 * Reports one line to the debugger output and, when the environment variable VANTREL_ERROR_LOG
 * names a file, also appends it to that file. It is noexcept and swallows every exception, so
 * reporting an error can never throw in turn.
 */
#include <windows.h>

#include <vector>

#include "platform/swallowed_errors.h"
#include "shared/base/ustring.h"
#include "platform/win32/unique_handle.h"

namespace vantrel {

void WriteErrorReport(const std::string& line) noexcept {
  try {
    const ustring text = Utf8ToUtf16("vantrel: " + line + "\n");
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(text.c_str()));
    // 32768 characters is the largest value an environment variable can hold. A result of 0 means
    // the variable is unset or empty, and a result at or above the buffer size means the value did
    // not fit.
    std::vector<wchar_t> log(32768);
    const DWORD length = GetEnvironmentVariableW(L"VANTREL_ERROR_LOG", log.data(), static_cast<DWORD>(log.size()));
    if (length == 0 || length >= log.size()) return;
    // Appended whole: several processes may share the log.
    const win32::UniqueHandle file(CreateFileW(log.data(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    // The log file gets the raw UTF-8 line ending in CRLF, without the "vantrel: " prefix the
    // debugger output carries.
    const std::string bytes = line + "\r\n";
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  } catch (...) {
  }
}

}  // namespace vantrel
