#include "runtime/win32/main_form.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "shared/config/config_keys.h"
#include "shared/config/dev_build.h"
#include "shared/hosting/app_origin.h"
#include "shared/pe/program_image_win32.h"
#include "platform/win32/win_text.h"
#include "shared/base/str_utils.h"
#include "platform/win32/window_proc.h"
#include "runtime/host_wiring.h"
#include "runtime/main_window_config.h"
#include "runtime/win32/desktop_system_win32.h"
#include "runtime/win32/launch_channel.h"
#include "runtime/win32/running_instance.h"
#include "runtime/remembered_window.h"
#include "shared/bridge/bridge_platform_win32.h"
#include "shared/update/update_system_win32.h"
#include "shared/bridge/bridge_services_win32.h"
#include "shared/bridge/browser_external_module.h"
#include "engines/webview2/browser_form_win32.h"

namespace vantrel {

namespace {
constexpr wchar_t kClassName[] = L"TMainForm";
constexpr UINT_PTR kDevServerRetryTimer = 1;

struct WindowStyles {
  DWORD style, exStyle;
};

// Win32 styles of each border style; the caller keeps WS_VISIBLE.
WindowStyles StylesOf(TFormBorderStyle border) {
  constexpr DWORD kCommon = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  switch (border) {
    case TFormBorderStyle::None:
      return {kCommon | WS_POPUP, 0};
    case TFormBorderStyle::Single:
      return {kCommon | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0};
    case TFormBorderStyle::Dialog:
      return {kCommon | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME};
    case TFormBorderStyle::ToolWindow:
      return {kCommon | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW};
    case TFormBorderStyle::SizeToolWin:
      return {kCommon | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW};
    case TFormBorderStyle::Sizeable:
    default:
      return {kCommon | WS_OVERLAPPEDWINDOW, 0};
  }
}

void RegisterMainFormClass(HINSTANCE instance);
}  // namespace

// The program's one top-level window: the browser host form fills it, the
// bridge answers the page, and the page agrees before the window closes.
class TMainForm : public IBridgeMainWindow {
 public:
  explicit TMainForm(TStartupValues& values) : FValues(values), FPlatform(values.AppName) {}
  ~TMainForm() override { win32::DestroyFormWindow(FHandle); }

  void FormCreate();
  void Show();
  // A later launch of the app: its arguments go to the page.
  void SecondLaunch(const TLaunch& launch) {
    if (FBrowserExternalModule) FBrowserExternalModule->DeliverSecondLaunch(launch);
  }
  HWND Handle() const { return FHandle; }
  // A key the browser offers (or the window's own): the menu bar's shortcut, if any.
  bool TranslateBrowserKey(const MSG& key) { return FDesktop && FDesktop->TranslateMenuKey(key); }
  // A key of the window's menu bar pressed while the window has the focus.
  // Keys typed into the page come through the browser instead
  // (AcceleratorKeyPressed), as WebView2's windows are another process's.
  bool TranslateMenuKey(const MSG& key) {
    if (FBrowserForm && (key.hwnd == FBrowserForm->Handle() || IsChild(FBrowserForm->Handle(), key.hwnd))) return false;
    return TranslateBrowserKey(key);
  }

  void SetBorderStyle(TFormBorderStyle style) override;
  void SetWindowState(TWindowState state) override;
  TWindowState WindowState() const override;
  ustring Title() const override;
  void SetTitle(const ustring& title) override;
  TWindowBounds Bounds() const override;
  void SetBounds(const TWindowBounds& bounds) override;
  bool AlwaysOnTop() const override;
  void SetAlwaysOnTop(bool onTop) override;
  bool Visible() const override { return IsWindowVisible(FHandle) != FALSE; }
  void SetVisible(bool visible) override;

  friend LRESULT CALLBACK win32::FormWindowProc<TMainForm>(HWND, UINT, WPARAM, LPARAM);

 private:
  void AttachHandle(HWND window) { FHandle = window; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool FormCloseQuery();
  void FormClose();
  void EdgeBrowserDocumentTitleChanged(const ustring& title);
  void BrowserExternalModuleAppCloseRequest();
  void FillClientArea();
  void RetryDevServer();
  void BrowserFailed(const ustring& text);
  void PaintFailure();
  // The place of the last run (RememberWindow=1), if it is still on a monitor.
  std::optional<TRememberedWindow> RememberedPlace();
  void RememberPlace();

  TStartupValues& FValues;
  TWin32BridgePlatform FPlatform;
  TWin32BridgeServices FServices;
  TWin32UpdateSystem FUpdateSystem;
  bool FRememberWindow = false;
  bool FStartMaximized = false;
  TMainWindowConfig FConfig;
  HWND FHandle = nullptr;
  bool FCloseDeferred = false;  // a close arrived while a bridge command ran
  ustring FFailureText;         // shown in place of the page when the browser failed
  TFormBorderStyle FBorderStyle = TFormBorderStyle::Sizeable;
  // Before the bridge, which uses it, so that it goes after it.
  std::unique_ptr<TWin32DesktopSystem> FDesktop;
  std::unique_ptr<TBrowserForm> FBrowserForm;
  std::unique_ptr<TBrowserExternalModule> FBrowserExternalModule;
};

void TMainForm::FormCreate() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterMainFormClass(instance);
  FConfig = ReadMainWindowConfig(*FValues.ProjectINI);
  FBorderStyle = FConfig.FullScreen ? TFormBorderStyle::None : FConfig.BorderStyle;
  const WindowStyles styles = StylesOf(FBorderStyle);
  const int width = FConfig.Constraints.ClampWidth(FConfig.Width);
  const int height = FConfig.Constraints.ClampHeight(FConfig.Height);
  // Centred on the screen's work area.
  RECT work = {0, 0, width, height};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + ((work.right - work.left) - width) / 2;
  int top = work.top + ((work.bottom - work.top) - height) / 2;
  TWindowBounds place{left, top, width, height};
  FRememberWindow = ConfigBool(*FValues.ProjectINI, "RememberWindow");
  if (const auto remembered = FConfig.FullScreen ? std::nullopt : RememberedPlace()) {
    place = remembered->bounds;
    FStartMaximized = remembered->maximized;
  }
  const ustring caption = WindowTitle(FValues.AppName, FValues.DevUrl);
  CreateWindowExW(styles.exStyle | (FConfig.StayOnTop ? WS_EX_TOPMOST : 0), kClassName, win32::W(caption), styles.style,
                  place.left, place.top, place.width, place.height, nullptr, nullptr, instance, this);
  if (!FHandle) throw EVantrelError("The main window could not be created");

  FBrowserExternalModule = std::make_unique<TBrowserExternalModule>(FPlatform);
  FBrowserForm = std::make_unique<TBrowserForm>(FHandle);
  if (!FValues.ChildInstance) FDesktop = std::make_unique<TWin32DesktopSystem>(FHandle, FValues.AppID, FValues.AppName);
  FillClientArea();
  TBrowserForm& form = *FBrowserForm;
  TBrowserExternalModule& bridge = *FBrowserExternalModule;
  WireHostAndBridge(
      form, bridge,
      {FValues, FConfig, ConfigBool(*FValues.ProjectINI, "SecureOrigin"), win32::CommandLineArguments(), FServices,
       *this, &FUpdateSystem, [this](std::function<void()> work) { FPlatform.RunLater(std::move(work)); },
       [this] { BrowserExternalModuleAppCloseRequest(); }, FDesktop.get()});
  // Keys the browser sees first reach the menu bar's shortcuts through it.
  if (TEdgeBrowser* browser = form.Browser())
    browser->OnIsShortCut = [this](const MSG& key) { return TranslateBrowserKey(key); };
  form.SetOnTitleChanged([this](const ustring& title) { EdgeBrowserDocumentTitleChanged(title); });
  // A page's window.close() is a close attempt like any other.
  form.SetOnCloseRequested([this] { PostMessageW(FHandle, WM_CLOSE, 0, 0); });
  form.SetOnBrowserFailed([this](const ustring& text) { BrowserFailed(text); });
  // Nothing is freed under a running command: a deferred close comes back
  // once the command has returned.
  bridge.SetOnCommandsFinished([this](void*) {
    if (!FCloseDeferred) return;
    FCloseDeferred = false;
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
  });
  bridge.SetOnAppCloseRequest([this](void*) { BrowserExternalModuleAppCloseRequest(); });

  // While the dev server is away the browser shows its error page: the
  // address is tried again until the server answers.
  if (!FValues.DevUrl.empty()) SetTimer(FHandle, kDevServerRetryTimer, 2000, nullptr);
}

void TMainForm::RetryDevServer() {
  if (FBrowserForm) FBrowserForm->RetryDevServer(FValues.DevUrl);
}

void TMainForm::Show() {
  ShowWindow(FHandle, FConfig.FullScreen || FStartMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(FHandle);
}

void TMainForm::FillClientArea() {
  if (!FBrowserForm) return;
  RECT client;
  GetClientRect(FHandle, &client);
  FBrowserForm->SetBounds(0, 0, client.right, client.bottom);
}

void TMainForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  const WindowStyles styles = StylesOf(style);
  const LONG_PTR visible = GetWindowLongPtrW(FHandle, GWL_STYLE) & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  const LONG_PTR topmost = GetWindowLongPtrW(FHandle, GWL_EXSTYLE) & WS_EX_TOPMOST;
  SetWindowLongPtrW(FHandle, GWL_STYLE, static_cast<LONG_PTR>(styles.style) | visible);
  SetWindowLongPtrW(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>(styles.exStyle) | topmost);
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The outer size stays, so no WM_SIZE need come although the client area changed.
  FillClientArea();
}

void TMainForm::SetWindowState(TWindowState state) {
  const int command = state == TWindowState::Maximized   ? SW_MAXIMIZE
                      : state == TWindowState::Minimized ? SW_MINIMIZE
                                                         : SW_RESTORE;
  ShowWindow(FHandle, command);  // WM_SIZE lays out
}

TWindowState TMainForm::WindowState() const {
  if (IsIconic(FHandle)) return TWindowState::Minimized;
  return IsZoomed(FHandle) ? TWindowState::Maximized : TWindowState::Normal;
}

ustring TMainForm::Title() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(FHandle)) + 1, L'\0');
  const int length = GetWindowTextW(FHandle, text.data(), static_cast<int>(text.size()));
  return win32::FromW(text.c_str(), static_cast<size_t>(std::max(length, 0)));
}

void TMainForm::SetTitle(const ustring& title) { SetWindowTextW(FHandle, win32::W(title)); }

namespace {
// A restored place is kept in workspace coordinates: the offset of the
// monitor's work area from its edge.
POINT WorkspaceOffset(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return {0, 0};
  return {monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
}
}  // namespace

TWindowBounds TMainForm::Bounds() const {
  RECT rect{};
  if (WindowState() == TWindowState::Normal) {
    GetWindowRect(FHandle, &rect);
  } else {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(FHandle, &placement);
    rect = placement.rcNormalPosition;
    const POINT offset = WorkspaceOffset(FHandle);
    OffsetRect(&rect, offset.x, offset.y);
  }
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void TMainForm::SetBounds(const TWindowBounds& bounds) {
  if (WindowState() == TWindowState::Normal) {
    SetWindowPos(FHandle, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Minimized or maximized: the place it is restored to.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(FHandle, &placement);
  const POINT offset = WorkspaceOffset(FHandle);
  placement.rcNormalPosition = {bounds.left - offset.x, bounds.top - offset.y, bounds.left - offset.x + bounds.width,
                                bounds.top - offset.y + bounds.height};
  SetWindowPlacement(FHandle, &placement);
}

bool TMainForm::AlwaysOnTop() const { return (GetWindowLongPtrW(FHandle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void TMainForm::SetAlwaysOnTop(bool onTop) {
  SetWindowPos(FHandle, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TMainForm::SetVisible(bool visible) {
  if (!visible) {
    ShowWindow(FHandle, SW_HIDE);
    return;
  }
  ShowWindow(FHandle, IsIconic(FHandle) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(FHandle);
}

std::optional<TRememberedWindow> TMainForm::RememberedPlace() {
  if (!FRememberWindow) return std::nullopt;
  const std::optional<TRememberedWindow> state = LoadRememberedWindow(FServices, FValues.AppDataDirPath);
  if (!state) return std::nullopt;
  // Only where a monitor still shows a good part of it (its title bar at least).
  const TWindowBounds& b = state->bounds;
  const RECT top = {b.left, b.top, b.left + b.width, b.top + std::min(b.height, 40)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  const HMONITOR onMonitor = MonitorFromRect(&top, MONITOR_DEFAULTTONULL);
  if (!onMonitor || !GetMonitorInfoW(onMonitor, &monitor)) return std::nullopt;
  RECT visible;
  if (!IntersectRect(&visible, &top, &monitor.rcWork) || visible.right - visible.left < 100 ||
      visible.bottom - visible.top < 20)
    return std::nullopt;
  return state;
}

void TMainForm::RememberPlace() {
  if (!FRememberWindow || !FHandle) return;
  const bool fullScreen = FBrowserExternalModule && FBrowserExternalModule->InFullscreen();
  // Minimized or full screen, the place kept is the one it is restored to.
  SaveRememberedWindow(FServices, FValues.AppDataDirPath, {Bounds(), !fullScreen && IsZoomed(FHandle)});
}

void TMainForm::BrowserFailed(const ustring& text) {
  FFailureText = text + u"\n\nClose this window and start the program again.";
  if (FBrowserForm) ShowWindow(FBrowserForm->Handle(), SW_HIDE);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TMainForm::PaintFailure() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(FHandle, &paint);
  RECT client;
  GetClientRect(FHandle, &client);
  InflateRect(&client, -24, -24);
  SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT measured = client;
  DrawTextW(dc, win32::W(FFailureText), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  client.top += std::max(0, static_cast<int>((client.bottom - client.top - height) / 2));
  DrawTextW(dc, win32::W(FFailureText), -1, &client, DT_CENTER | DT_WORDBREAK);
  SelectObject(dc, oldFont);
  EndPaint(FHandle, &paint);
}

bool TMainForm::FormCloseQuery() {
  // Without a running browser, or while an error page or a page not the
  // application's own is shown, no page can agree: the window just closes.
  return !FBrowserForm || FBrowserForm->CloseQuery();
}

void TMainForm::FormClose() {
  RememberPlace();
  FBrowserExternalModule.reset();
  FBrowserForm.reset();
  FDesktop.reset();  // the icon goes with the window
}

void TMainForm::EdgeBrowserDocumentTitleChanged(const ustring& title) {
  // A development build says so in its title, whatever the page calls itself.
  SetWindowTextW(FHandle, win32::W(WindowTitle(title, FValues.DevUrl)));
}

void TMainForm::BrowserExternalModuleAppCloseRequest() {
  if (FBrowserForm) FBrowserForm->AgreeToClose();
  // Closed from the message loop, not from inside the browser's own event.
  PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; FDesktop && FDesktop->HandleMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_SIZE:
      FillClientArea();
      return 0;
    case WM_MOVE:
      if (FBrowserForm) FBrowserForm->Browser()->NotifyParentWindowPositionChanged();
      break;
    case WM_DPICHANGED: {
      // Another monitor's scale: the system's suggested rectangle, and the
      // browser's bounds (physical pixels) follow the new client area.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      FillClientArea();
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const TSizeConstraints& limits = FConfig.Constraints;
      if (limits.MinWidth() > 0) info->ptMinTrackSize.x = limits.MinWidth();
      if (limits.MinHeight() > 0) info->ptMinTrackSize.y = limits.MinHeight();
      if (limits.MaxWidth() > 0) info->ptMaxTrackSize.x = limits.MaxWidth();
      if (limits.MaxHeight() > 0) info->ptMaxTrackSize.y = limits.MaxHeight();
      if (FBorderStyle == TFormBorderStyle::None) {
        // Maximized without a border is full screen: the whole monitor, taskbar included.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &monitor)) {
          info->ptMaxPosition = {monitor.rcMonitor.left - monitor.rcWork.left,
                                 monitor.rcMonitor.top - monitor.rcWork.top};
          info->ptMaxSize = {monitor.rcMonitor.right - monitor.rcMonitor.left,
                             monitor.rcMonitor.bottom - monitor.rcMonitor.top};
        }
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam != kDevServerRetryTimer) break;
      RetryDevServer();
      return 0;
    case WM_PAINT:
      if (FFailureText.empty()) break;
      PaintFailure();
      return 0;
    case WM_CLOSE:
      if (FBrowserExternalModule && FBrowserExternalModule->IsRunningCommand()) {
        FCloseDeferred = true;
        return 0;
      }
      if (FormCloseQuery()) {
        FormClose();
        DestroyWindow(FHandle);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      FHandle = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(FHandle, message, wParam, lParam);
}

namespace {
void RegisterMainFormClass(HINSTANCE instance) {
  win32::RegisterFormClass(instance, {kClassName, win32::FormWindowProc<TMainForm>, 0, IDC_ARROW,
                                      reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), LoadIconW(instance, L"MAINICON")});
}
}  // namespace

void RunMainForm(TStartupValues& values) {
  // The one instance takes its launch channel before anything shows: a
  // program that took the name first ends the start with a message.
  TMainForm* shown = nullptr;
  std::optional<TLaunchListener> launches;
  if (!values.ChildInstance && !ConfigBool(*values.ProjectINI, "AllowInstances"))
    launches.emplace(values.AppID, [&shown](const TLaunch& launch) {
      if (shown) shown->SecondLaunch(launch);
    });
  // The browser and the file dialogs need a single-threaded apartment.
  const HRESULT com = OleInitialize(nullptr);
  {
    TMainForm form(values);
    form.FormCreate();
    form.Show();
    // A second launch finds this window and brings it forward, and hands
    // its arguments over.
    const TRunningInstanceWindow published(values.AppID, form.Handle());
    shown = &form;
    struct Forget {
      TMainForm*& form;
      ~Forget() { form = nullptr; }
    } forget{shown};
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && form.TranslateMenuKey(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (SUCCEEDED(com)) OleUninitialize();
}

}  // namespace vantrel
