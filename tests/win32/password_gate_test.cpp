// Drives the real password prompt with scripted key presses posted to its
// edit box and checks when it closes. Exit code 0 when every case passed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/win32/require_password_form.h"

using vantrel::TRequirePasswordForm;

namespace {

// One scripted session: the password set on the form, the keys typed, whether the close box is
// used, and the modal result and edit text expected; the cases expect 1 for a match and 2 after
// closing.
struct Case {
  const char* name;
  std::wstring password;
  std::wstring typed;    // characters posted one by one, each with its key release
  bool closeAfterwards;  // then the close box
  int expectedResult;
  std::wstring expectedTextAtEnd;
};

struct Script {
  TRequirePasswordForm* form;
  const Case* testCase;
  size_t next = 0;
};
// The timer callback gets no user data, so Step reaches the active script through this pointer,
// which Run sets before starting the timer.
Script* gScript = nullptr;

// Each tick posts one character and its release; lParam 0xC0000001 marks a release with repeat
// count 1, and the low byte of VkKeyScanW is the virtual key.
void CALLBACK Step(HWND, UINT, UINT_PTR timer, DWORD) {
  Script& s = *gScript;
  HWND edit = s.form->PasswordEdit();
  if (s.next < s.testCase->typed.size()) {
    const wchar_t c = s.testCase->typed[s.next++];
    const SHORT vk = VkKeyScanW(c);
    PostMessageW(edit, WM_CHAR, c, 1);
    PostMessageW(edit, WM_KEYUP, LOBYTE(vk), 0xC0000001);
    return;
  }
  // After the last character the timer stops, so a case that matched has already closed the form
  // through the typed keys.
  KillTimer(nullptr, timer);
  if (s.testCase->closeAfterwards) PostMessageW(s.form->Handle(), WM_CLOSE, 0, 0);
}

bool Run(const Case& c) {
  TRequirePasswordForm form;
  form.SetCaption(u"Password Test");
  form.SetPassword(std::u16string(c.password.begin(), c.password.end()));
  Script script{&form, &c};
  gScript = &script;
  // A thread timer with no window fires every 30 ms inside ShowModal's message loop.
  SetTimer(nullptr, 0, 30, Step);
  const int result = form.ShowModal();
  // The edit box is read after ShowModal returns, and the case passes only if both the result and
  // the final text match.
  wchar_t text[256] = {};
  GetWindowTextW(form.PasswordEdit(), text, 256);
  const bool ok = result == c.expectedResult && text == c.expectedTextAtEnd;
  std::printf("%s %s (result %d)\n", ok ? "ok  " : "FAIL", c.name, result);
  return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::vector<Case> cases = {
      {"exact text passes on the last key release", L"Open Sesame", L"Open Sesame", false, 1, L"Open Sesame"},
      {"other letter case does not pass", L"Open Sesame", L"open sesame", true, 2, L"open sesame"},
      {"a prefix with Enter does not pass", L"abc", L"ab\r", true, 2, L"ab"},
      {"typing on past the password closes at the match", L"ab", L"abc", false, 1, L"ab"},
  };
  int passed = 0, failed = 0;
  for (const Case& c : cases) (Run(c) ? passed : failed)++;
  std::printf("password gate: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
