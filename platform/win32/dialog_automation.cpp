/*
 * Records modal dialogs for tests and optionally answers them, controlled by environment
 * variables. Constructing an AutomatedDialogScope appends a JSON line for the dialog, counts it as
 * the thread's next dialog, picks its answer from the comma list and starts a thread timer. While
 * the caller's modal loop runs, OnAnswerTimer finds the dialog and calls the press function, and
 * the destructor stops the timer. The pending answer is thread-local, so the scope must be created
 * on the thread that runs the dialog and before the modal call.
 */
#include "platform/win32/dialog_automation.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/base/json_quote.h"
#include "platform/win32/win_text.h"

namespace vantrel::win32 {

namespace {

std::string EnvironmentValue(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  // Returns empty for an unset or empty variable, and for a value needing 4096 or more characters,
  // because a result at or above the buffer size is the size the call would need.
  if (length == 0 || length >= 4096) return {};
  return Utf16ToUtf8(FromW(buffer, length));
}

std::string JsonQuoted(const ustring& text) { return JsonQuoteUtf8(Utf16ToUtf8(text)); }

void Record(const DialogRecord& record) {
  const std::string path = EnvironmentValue(L"VANTREL_TEST_DIALOG_LOG");
  if (path.empty()) return;
  std::string line = std::string("{\"kind\":\"") + record.kind + "\",\"title\":" + JsonQuoted(record.title) +
                     ",\"text\":" + JsonQuoted(record.text) + ",\"buttons\":[";
  for (size_t i = 0; i < record.buttons.size(); ++i) line += (i ? "," : "") + JsonQuoted(record.buttons[i]);
  line += "]}\n";
  // The log is opened in append mode and closed again for each dialog, so each record lands as one
  // whole line after the earlier ones.
  if (FILE* file = _wfopen(W(Utf8ToUtf16(path)), L"ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

// Which answer the n-th automated dialog of this process gets; 0 = default.
int AnswerFor(int dialogNumber, const std::string& answers) {
  std::string item;
  size_t start = 0;
  // Walks the list one item at a time and stops at the wanted item or at the last one, so the last
  // item repeats. For "2,default", dialog 0 gets 2 and every later dialog gets 0. An item that is
  // not a number also gives 0 through atoi.
  for (int n = 0;; ++n) {
    const size_t comma = answers.find(',', start);
    item = answers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (n == dialogNumber || comma == std::string::npos) break;
    start = comma + 1;
  }
  return item == "default" ? 0 : std::atoi(item.c_str());
}

// One modal dialog at a time runs per thread; this is its pending answer.
struct PendingAnswer {
  int id = 0;
  AutomatedDialogScope::Press press = nullptr;
  DWORD thread = 0;
  HWND window = nullptr;
};
thread_local PendingAnswer tPending;
thread_local int tDialogsShown = 0;

BOOL CALLBACK PressIfDialog(HWND window, LPARAM) {
  wchar_t className[32];
  // Presses the first visible window of class "#32770" and returns FALSE to end the enumeration.
  // EnumThreadWindows then returns FALSE, which the timer takes as the end of its work.
  if (IsWindowVisible(window) && GetClassNameW(window, className, 32) && lstrcmpW(className, L"#32770") == 0) {
    tPending.press(window, tPending.id);
    return FALSE;
  }
  return TRUE;
}

// Runs on each timer tick of the modal loop. With a known window, it waits until that window is
// visible, presses once and stops. Setting press to null makes any later tick do nothing.
void CALLBACK OnAnswerTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!tPending.press) return;
  if (tPending.window) {
    if (!IsWindowVisible(tPending.window)) return;
    tPending.press(tPending.window, tPending.id);
    KillTimer(nullptr, timer);
    tPending.press = nullptr;
    return;
  }
  // Answer the thread's visible dialog window, once it is there.
  if (!EnumThreadWindows(tPending.thread, PressIfDialog, 0)) {
    KillTimer(nullptr, timer);
    tPending.press = nullptr;
  }
}

}  // namespace

void PressDialogCommand(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

AutomatedDialogScope::AutomatedDialogScope(const DialogRecord& record, int defaultId, Press press, HWND window) {
  Record(record);
  const std::string answers = EnvironmentValue(L"VANTREL_TEST_DIALOG_ANSWER");
  // The count includes every dialog of the thread, even when answering is off, so answer positions
  // match the order of the log.
  const int dialogNumber = tDialogsShown++;
  if (answers.empty()) return;
  const int answer = AnswerFor(dialogNumber, answers);
  const std::string delay = EnvironmentValue(L"VANTREL_TEST_DIALOG_DELAY_MS");
  // An answer of 0 (from "default" or from an item that is not a number) falls back to the
  // caller's default button id.
  tPending = {answer ? answer : defaultId, press, GetCurrentThreadId(), window};
  // The delay is in milliseconds and is 200 when unset. A timer with no window is delivered
  // through the thread's message queue, which the dialog's modal loop pumps.
  timer_ = SetTimer(nullptr, 0, delay.empty() ? 200 : static_cast<UINT>(std::atoi(delay.c_str())), OnAnswerTimer);
}

AutomatedDialogScope::~AutomatedDialogScope() {
  if (timer_) KillTimer(nullptr, timer_);
  tPending.press = nullptr;
}

int ShowMessageBox(HWND owner, const ustring& text, const ustring& title, UINT type) {
  const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
  // When the answer is "default", a Yes/No box gets Yes and every other type gets OK.
  AutomatedDialogScope automation({"messagebox", title, text, {}}, yesNo ? IDYES : IDOK, PressDialogCommand);
  return MessageBoxW(owner, W(text), W(title), type);
}

}  // namespace vantrel::win32
