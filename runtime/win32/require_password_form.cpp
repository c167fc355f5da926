/*
 * Builds and runs a modal password prompt: the constructor registers the form class, centres a
 * fixed-size window on the screen and fills it with a password edit that has a key picture inside
 * it, and ShowModal then runs its own message loop until FModalResult is non-zero. A subclass on
 * the edit compares its text with FPassword after each key release and sets the OK result on a
 * match. WM_CLOSE, a quit or failed GetMessageW, or the automation scope's close sets Cancel
 * instead. The constructor clears FPassword, so SetPassword must come after construction, as
 * RunPasswordGate does.
 */
#include "runtime/win32/require_password_form.h"

#include <commctrl.h>

#include <cmath>
#include <vector>

#include "shared/base/errors.h"
#include "platform/win32/window_proc.h"
#include "platform/win32/dialog_automation.h"
#include "platform/win32/win_text.h"

namespace vantrel {

using win32::W;

namespace {
constexpr wchar_t kClassName[] = L"TRequirePasswordForm";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
// Client-area size; AdjustWindowRectEx later grows it by the caption and frame to get the outer
// size.
constexpr int kClientWidth = 308, kClientHeight = 71;
constexpr int kEditLeft = 24, kEditTop = 24, kEditWidth = 257, kEditHeight = 21;
constexpr int kButtonWidth = 20;

// 16 x 16 premultiplied ARGB picture of a golden key.
HBITMAP MakeKeyBitmap() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 16;
  // A negative height makes the DIB top-down, so row 0 is the top row and pixels[y * 16 + x]
  // addresses (x, y) directly.
  info.bmiHeader.biHeight = -16;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* pixels = static_cast<uint32_t*>(bits);
  auto put = [&](int x, int y, uint32_t rgb) {
    // Clips to the 16 x 16 grid and sets alpha to 0xFF, so every drawn pixel is opaque and
    // premultiplication leaves its colour unchanged.
    if (x >= 0 && x < 16 && y >= 0 && y < 16) pixels[y * 16 + x] = 0xFF000000u | rgb;
  };
  // Zero is fully transparent, so undrawn pixels show the background.
  for (int i = 0; i < 256; ++i) pixels[i] = 0;
  constexpr uint32_t kGold = 0xE0A820, kDark = 0x9C6A00;
  // The bow: a ring centred at (4.5, 4.5).
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - 4.5, y - 4.5);
      // Example: (4, 1) is 3.54 from the centre and is drawn dark; (4, 2) is 2.55 and is drawn
      // gold; (4, 4) is 0.71, inside the hole; (4, 0) is 4.53, outside the ring.
      if (d <= 4.2 && d >= 1.6) put(x, y, d > 3.4 ? kDark : kGold);
    }
  }
  // The shaft, diagonally down to the right, and two teeth.
  for (int i = 0; i < 8; ++i) {
    // The gold diagonal runs from (7, 7) to (14, 14), with dark pixels to its right and below it
    // as an edge.
    put(7 + i, 7 + i, kGold);
    put(8 + i, 7 + i, kDark);
    put(7 + i, 8 + i, kDark);
  }
  for (int t : {10, 13}) {
    // For t = 10 the tooth pixels are (11, 9) and (12, 8) in gold and (12, 9) in dark, stepping up
    // and right from the shaft point (10, 10).
    put(t + 1, t - 1, kGold);
    put(t + 2, t - 2, kGold);
    put(t + 2, t - 1, kDark);
  }
  return bitmap;
}

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
  win32::RegisterFormClass(instance, {kClassName, proc, 0, IDC_ARROW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)});
}

// Posting puts WM_CLOSE in the queue that ShowModal pumps, and OnMessage turns it into the Cancel
// result.
void CloseForm(HWND form, int) { PostMessageW(form, WM_CLOSE, 0, 0); }
}  // namespace

TRequirePasswordForm::TRequirePasswordForm() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterFormClass(instance, win32::FormWindowProc<TRequirePasswordForm>);
  RECT bounds = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&bounds, kStyle, FALSE, kExStyle);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  // Centres on the primary screen; for example, a 1920-pixel-wide screen and a 320-pixel-wide
  // window give x = 800.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  FHandle = CreateWindowExW(kExStyle, kClassName, L"[App Name]", kStyle, x, y, width, height, nullptr, nullptr,
                            instance, this);
  if (!FHandle) throw EVantrelError("Cannot create the password prompt");
  CreateControls();
  // Clears FPassword, so any password set before this point would be lost.
  FormCreate();
}

TRequirePasswordForm::~TRequirePasswordForm() {
  // The window and its controls go before the font, images and icon they use.
  win32::DestroyFormWindow(FHandle);
}

void TRequirePasswordForm::FormCreate() { FPassword.clear(); }

void TRequirePasswordForm::CreateControls() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Tahoma at 8 points: at 96 pixels per inch, MulDiv(8, 96, 72) gives 11, and the negative sign
  // asks for an 11-pixel character height.
  FFont.Reset(CreateFontW(-MulDiv(8, pixelsPerInch, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma"));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  FPasswordEdit =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
                      kEditLeft, kEditTop, kEditWidth, kEditHeight, FHandle, nullptr, instance, nullptr);
  SendMessageW(FPasswordEdit, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), TRUE);
  SendMessageW(FPasswordEdit, EM_SETPASSWORDCHAR, L'*', 0);
  // The key button sits inside the edit, on its left; the text starts after it.
  SendMessageW(FPasswordEdit, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(kButtonWidth + 2, 0));
  RECT inner;
  GetClientRect(FPasswordEdit, &inner);
  FActionsImgs.Reset(ImageList_Create(16, 16, ILC_COLOR32, 1, 0));
  // The list keeps a copy of the picture.
  if (const win32::UniqueGdiObject<HBITMAP> key(MakeKeyBitmap()); key)
    ImageList_Add(FActionsImgs.Get(), key.Get(), nullptr);
  // The static is a child of the edit, not of the form, and takes the edit's client height so it
  // sits inside the edit's border.
  FKeyButton = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE, 0, 0, kButtonWidth,
                               inner.bottom, FPasswordEdit, nullptr, instance, nullptr);
  // The icon is drawn out of the image list, and FKeyIcon owns it for as long as the form lives.
  FKeyIcon.Reset(ImageList_GetIcon(FActionsImgs.Get(), 0, ILD_TRANSPARENT));
  SendMessageW(FKeyButton, STM_SETICON, reinterpret_cast<WPARAM>(FKeyIcon.Get()), 0);
  // Subclass id 1 carries this as reference data, which EditProc casts back to the form.
  SetWindowSubclass(FPasswordEdit, EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TRequirePasswordForm::SetCaption(const ustring& caption) { SetWindowTextW(FHandle, W(caption)); }

void TRequirePasswordForm::PasswordEditKeyUp() {
  const int length = GetWindowTextLengthW(FPasswordEdit);
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
  GetWindowTextW(FPasswordEdit, text.data(), length + 1);
  // The match must be exact; extra or missing characters leave the result at 0. With an empty
  // FPassword, releasing any key while the edit is empty sets OK.
  if (win32::FromW(text.data(), static_cast<size_t>(length)) == FPassword) FModalResult = kModalResultOK;
}

int TRequirePasswordForm::ShowModal() {
  wchar_t caption[512] = {};
  GetWindowTextW(FHandle, caption, 512);
  // Lets dialog automation identify the prompt by its caption and close it through CloseForm with
  // the Cancel result.
  win32::AutomatedDialogScope automation({"form", win32::FromW(caption), u"", {}}, kModalResultCancel, CloseForm,
                                         FHandle);
  // Reset so the loop runs even when the form has been shown before.
  FModalResult = 0;
  ShowWindow(FHandle, SW_SHOWNORMAL);
  SetForegroundWindow(FHandle);
  SetFocus(FPasswordEdit);
  MSG message;
  while (FModalResult == 0) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // A WM_QUIT taken here is posted again so the caller's own loop also ends; -1, an error,
      // just cancels.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      FModalResult = kModalResultCancel;
      break;
    }
    // IsDialogMessageW handles Tab and other dialog keys for the form's controls; everything else
    // is translated and dispatched.
    if (!IsDialogMessageW(FHandle, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The window is only hidden; the destructor destroys it.
  ShowWindow(FHandle, SW_HIDE);
  return FModalResult;
}

LRESULT TRequirePasswordForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning before DefWindowProcW keeps the window from being destroyed; the non-zero result
  // ends ShowModal's loop.
  if (message == WM_CLOSE) {
    FModalResult = kModalResultCancel;
    return 0;
  }
  // Keeps keyboard focus in the edit whenever the form is activated.
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) SetFocus(FPasswordEdit);
  return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TRequirePasswordForm::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR self) {
  // Default handling runs first, so on a key release the edit text already includes the typed
  // character.
  const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    // Exceptions are swallowed because they must not cross the window-procedure callback.
    try {
      reinterpret_cast<TRequirePasswordForm*>(self)->PasswordEditKeyUp();
    } catch (...) {
    }
  }
  return result;
}

bool RunPasswordGate(const ustring& caption, const ustring& password) {
  // A fresh form per call, destroyed when this function returns.
  TRequirePasswordForm RequirePasswordForm;
  RequirePasswordForm.SetCaption(caption);
  RequirePasswordForm.SetPassword(password);
  return RequirePasswordForm.ShowModal() == TRequirePasswordForm::kModalResultOK;
}

}  // namespace vantrel
