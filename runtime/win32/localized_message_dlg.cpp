/*
 * Shows a modal message through the task dialog when comctl32 exports it, and falls back to the
 * system message box otherwise. Captions from ButtonCaptions are paired, in kStandardButtons
 * order, with the bits set in Buttons, and each button uses its modal result as its id. The user's
 * language code also selects localized messages by index.
 */
#include "runtime/win32/localized_message_dlg.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/win32/dialog_automation.h"
#include "platform/win32/png_icon.h"
#include "platform/win32/win_text.h"
#include "runtime/dialog_buttons.h"
#include "runtime/localized_messages.h"

namespace vantrel {

using win32::W;

namespace {

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Task dialogs need version 6 of the common controls (see the manifest);
// looked up at run time so the program still starts where it is missing.
TaskDialogIndirectFn FindTaskDialogIndirect() {
  // Uses the library already mapped if there is one; a library loaded here stays loaded for the
  // process.
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  if (!comctl) comctl = LoadLibraryW(L"comctl32.dll");
  return comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                      reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                : nullptr;
}

// The task dialog's stock icons include no question mark, so Confirmation shows the information
// icon.
PCWSTR IconFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Error:
      return TD_ERROR_ICON;
    case TMsgDlgType::Warning:
      return TD_WARNING_ICON;
    case TMsgDlgType::Information:
    case TMsgDlgType::Confirmation:
      return TD_INFORMATION_ICON;
    default:
      return nullptr;
  }
}

UINT MessageBoxIconFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Error:
      return MB_ICONERROR;
    case TMsgDlgType::Warning:
      return MB_ICONWARNING;
    case TMsgDlgType::Information:
      return MB_ICONINFORMATION;
    case TMsgDlgType::Confirmation:
      return MB_ICONQUESTION;
    default:
      return 0;
  }
}

// The program's own pictures for the dialog kinds (from Windows 8 on).
const wchar_t* PictureFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Error:
      return L"MSG_ERROR";
    case TMsgDlgType::Warning:
      return L"MSG_WARNING";
    case TMsgDlgType::Information:
    case TMsgDlgType::Confirmation:
      return L"MSG_INFO";
    default:
      return nullptr;
  }
}

// Posted, so the click is handled by the dialog's own message loop.
void PressTaskDialogButton(HWND dialog, int id) { PostMessageW(dialog, TDM_CLICK_BUTTON, static_cast<WPARAM>(id), 0); }

}  // namespace

ustring GetUserLanguageCode() {
  wchar_t buffer[16] = {};
  // The returned length counts the terminating null, so length - 1 characters are kept; 0 on
  // failure gives an empty string.
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, buffer, 16);
  return length > 1 ? win32::FromW(buffer, static_cast<size_t>(length - 1)) : ustring();
}

ustring GetLocalizedMessage(int32_t Index) { return GetLocalizedMessageFor(Index, GetUserLanguageCode()); }

int LocalizedMessageDlg(const ustring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        const std::vector<ustring>& Captions, const ustring& Title) {
  const std::vector<ustring> captions = ButtonCaptions(Buttons, Captions);
  std::vector<TASKDIALOG_BUTTON> buttons;
  // `k` advances only for set bits, so it follows the captions of the offered buttons in table
  // order.
  size_t k = 0;
  for (const TStandardButton& b : kStandardButtons) {
    if (Buttons & b.bit) buttons.push_back({b.modalResult, W(captions[k++])});
  }
  const int defaultButton = DefaultButtonResult(Buttons);

  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof config;
  config.hwndParent = GetActiveWindow();
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = W(Title);
  config.pszMainIcon = IconFor(DlgType);
  // Before Windows 8 the stock icons are kept.
  const wchar_t* pictureName = win32::IsWindows8OrLater() ? PictureFor(DlgType) : nullptr;
  // Loaded at the system icon size; it is freed only when this function returns, after the dialog
  // has closed.
  const win32::UniqueIcon picture(pictureName ? win32::LoadPngResourceIcon(pictureName, GetSystemMetrics(SM_CXICON))
                                              : nullptr);
  if (picture.Get()) {
    config.dwFlags |= TDF_USE_HICON_MAIN;
    config.hMainIcon = picture.Get();
  }
  config.pszContent = W(Msg);
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = defaultButton;

  int result = kModalResultCancel;
  if (TaskDialogIndirectFn taskDialog = FindTaskDialogIndirect()) {
    // For the dialog's lifetime this registers the dialog's description and default button, and
    // gives PressTaskDialogButton for clicking by id.
    win32::AutomatedDialogScope automation({"taskdialog", Title, Msg, captions}, defaultButton, PressTaskDialogButton);
    // A failing call falls through to the message box.
    if (SUCCEEDED(taskDialog(&config, &result, nullptr, nullptr))) return result;
  }
  // Fallback without the task dialog: the system's box with standard buttons.
  const UINT type = ((Buttons & mbCancel) ? MB_OKCANCEL : MB_OK) | MessageBoxIconFor(DlgType) | MB_TASKMODAL;
  const int answer = win32::ShowMessageBox(GetActiveWindow(), Msg, Title, type);
  // Cancel maps to the Cancel result; otherwise, if Yes was offered, OK counts as Yes (mbYes |
  // mbCancel answered with OK returns kModalResultYes). Any other answer is returned as it is.
  return answer == IDCANCEL ? kModalResultCancel : (Buttons & mbYes) ? kModalResultYes : answer;
}

}  // namespace vantrel
