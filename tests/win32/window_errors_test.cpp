// A window whose close handler fails stays open, and the failure is reported
// (here to the log file VANTREL_ERROR_LOG names); other failing messages
// get the system's processing.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/win32/win_text.h"
#include "platform/win32/window_proc.h"
#include "platform/win32/sys_utils_win32.h"
#include "tests/win32/check.h"

using namespace vantrel;

namespace {

// A form whose handler throws for WM_CLOSE and WM_SETTEXT and hands every other message to
// DefWindowProcW, so that FormWindowProc's catching and logging can be observed.
class ThrowingForm {
 public:
  // The test expects FormWindowProc to call this during creation; the handle check after
  // CreateWindowExW depends on it.
  void AttachHandle(HWND window) { handle = window; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) throw std::runtime_error("the page could not be asked");
    if (message == WM_SETTEXT) throw std::runtime_error("no title today");
    return DefWindowProcW(handle, message, wParam, lParam);
  }
  HWND handle = nullptr;
};

// A missing file gives an empty string. A single ReadFile of at most 4096 bytes is enough for this
// log. The share flags allow opening while a writer still holds the file.
std::string ReadAll(const ustring& path) {
  HANDLE file =
      CreateFileW(win32::W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[4096];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return std::string(buffer, got);
}

}  // namespace

int wmain() {
  wintest::Checker c{"window errors"};
  const ustring log = TSysUtils::GetTempDirPath() + u"vantrel-window-errors.log";
  // Deleting the old log keeps earlier lines from satisfying the searches. The variable is set
  // before any window exists, so every report goes to this file.
  DeleteFileW(win32::W(log));
  SetEnvironmentVariableW(L"VANTREL_ERROR_LOG", win32::W(log));

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  win32::RegisterFormClass(instance, {L"VantrelThrowingForm", win32::FormWindowProc<ThrowingForm>});
  ThrowingForm form;
  // The form's address goes in as lpCreateParams.
  CreateWindowExW(0, L"VantrelThrowingForm", L"before", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, instance,
                  &form);
  c.Check(form.handle != nullptr, "the window exists");

  SendMessageW(form.handle, WM_CLOSE, 0, 0);
  c.Check(IsWindow(form.handle) != FALSE, "a close whose handler failed leaves the window open");
  // OnMessage throws for WM_SETTEXT, yet the title must become "after", so the failure has to fall
  // back to default processing.
  SendMessageW(form.handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"after"));
  wchar_t title[16] = {};
  GetWindowTextW(form.handle, title, 16);
  c.Check(std::wstring(title) == L"after", "another failing message gets the system's processing");

  const std::string reported = ReadAll(log);
  c.Check(reported.find("closing a window: the page could not be asked") != std::string::npos,
          "the close's failure is in the log: " + reported);
  c.Check(reported.find("a window message: no title today") != std::string::npos, "and the other one");

  // The window is destroyed while form, whose address it holds, is still alive.
  win32::DestroyFormWindow(form.handle);
  DeleteFileW(win32::W(log));
  return c.Finish();
}
