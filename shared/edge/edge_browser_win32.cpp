/*
 * Implements the window-system hooks of TCustomEdgeBrowser with a Win32 child window of its own
 * class. Its messages reach OnMessage and become the base class's notifications (Resize,
 * VisibleChanged, SysCommand, DoEnter, DoExit). SetParent or NativeHandle make the window on
 * demand; it is message-only while there is no parent. FParent is kept so that RecreateWindow and
 * NativeHandle build the window under the same parent.
 */
#include "shared/edge/edge_browser_win32.h"

#include <shlwapi.h>

#include "platform/win32/dialog_automation.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/edge/edge_loader.h"

namespace vantrel {

namespace {
constexpr wchar_t kClassName[] = L"TEdgeBrowser";
constexpr DWORD kWaitForBrowserMs = 2000;

void RegisterControlClass(HINSTANCE instance) {
  win32::RegisterFormClass(instance, {kClassName, win32::FormWindowProc<TEdgeBrowser>, CS_DBLCLKS});
}
}  // namespace

TEdgeBrowser::TEdgeBrowser() {
  // The error handler, which HandleException also uses, shows the error's text in a message box
  // owned by the active window.
  FQueue->onError = [](const std::exception& error) {
    win32::ShowMessageBox(GetActiveWindow(), U(error.what()), u"Error", MB_OK | MB_ICONERROR);
  };
}

TEdgeBrowser::~TEdgeBrowser() {
  // Destroy runs first, while this class's hooks and FQueue still exist and before the window
  // goes.
  Destroy();
  win32::DestroyFormWindow(FHandle);
}

void TEdgeBrowser::CreateHandle(HWND parent) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterControlClass(instance);
  RECT area = {0, 0, 0, 0};
  // Without a parent the size stays 0 by 0 and the window is message-only. With a parent whose
  // client area is 800 by 600, the window starts at 0,0 and is 800 by 600.
  if (parent) GetClientRect(parent, &area);
  CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, area.right,
                  area.bottom, parent ? parent : HWND_MESSAGE, nullptr, instance, this);
}

void TEdgeBrowser::SetParent(HWND parent) {
  FParent = parent;
  if (!FHandle) {
    CreateHandle(parent);
  } else {
    ::SetParent(FHandle, parent);
  }
  ParentChanged(parent != nullptr);
}

void TEdgeBrowser::SetBounds(int left, int top, int width, int height) {
  // Before the window exists the bounds are dropped, not remembered; SetVisible behaves the same
  // way.
  if (FHandle) MoveWindow(FHandle, left, top, width, height, TRUE);
}

void TEdgeBrowser::SetVisible(bool visible) {
  if (FHandle) ShowWindow(FHandle, visible ? SW_SHOW : SW_HIDE);
}

bool TEdgeBrowser::Visible() const { return FHandle && IsWindowVisible(FHandle); }

void TEdgeBrowser::RecreateWindow() {
  win32::DestroyFormWindow(FHandle);
  FHandle = nullptr;
  CreateHandle(FParent);
  WindowRecreated();
}

HWND TEdgeBrowser::NativeHandle() {
  if (!FHandle) CreateHandle(FParent);
  return FHandle;
}

RECT TEdgeBrowser::ClientRect() {
  RECT rect = {0, 0, 0, 0};
  if (FHandle) GetClientRect(FHandle, &rect);
  return rect;
}

void TEdgeBrowser::SelectNext(bool forward) {
  HWND root = FHandle ? GetAncestor(FHandle, GA_ROOT) : nullptr;
  if (!root) return;
  // GetNextDlgTabItem takes TRUE to mean the previous item, hence the inversion. When the search
  // wraps back to this control, focus stays where it is.
  if (HWND next = GetNextDlgTabItem(root, FHandle, forward ? FALSE : TRUE); next && next != FHandle) {
    ::SetFocus(next);
  }
}

bool TEdgeBrowser::IsShortCut(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND root = FHandle ? GetAncestor(FHandle, GA_ROOT) : nullptr;
  if (!root || !OnIsShortCut) return false;
  MSG key = {};
  // The key is addressed to the root window, so the handler judges it as a key of the outermost
  // form.
  key.hwnd = root;
  key.message = message;
  key.wParam = wParam;
  key.lParam = lParam;
  return OnIsShortCut(key);
}

void TEdgeBrowser::PostToUiThread(std::function<void()> work) { FQueue->Post(std::move(work)); }

HRESULT TEdgeBrowser::LoaderCreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return EdgeCreateCoreWebView2Environment(handler);
}

HRESULT TEdgeBrowser::LoaderGetBrowserVersionString(LPWSTR* versionInfo) {
  return EdgeGetCoreWebView2BrowserVersionString(nullptr, versionInfo);
}

HRESULT TEdgeBrowser::OpenFileStream(const ustring& path, IStream** stream) {
  // STGM_CREATE replaces an existing file, which gives the hook's new or emptied file.
  return SHCreateStreamOnFileW(win32::W(path), STGM_CREATE | STGM_READWRITE, stream);
}

void TEdgeBrowser::EndBrowserProcess(uint32_t processId) {
  win32::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
  // A process that cannot be opened is left alone. Otherwise it gets 2000 ms to end before it is
  // terminated with exit code 1.
  if (!process) return;
  if (WaitForSingleObject(process.Get(), kWaitForBrowserMs) != WAIT_OBJECT_0) TerminateProcess(process.Get(), 1);
}

void TEdgeBrowser::HandleException(const EEdgeError& error) {
  if (FQueue->onError) FQueue->onError(error);
}

LRESULT TEdgeBrowser::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept before the switch because WM_NCDESTROY clears FHandle, yet DefWindowProcW still needs the
  // window.
  const HWND window = FHandle;
  switch (message) {
    case WM_SIZE:
      Resize();
      break;
    case WM_SHOWWINDOW:
      VisibleChanged(wParam != FALSE);
      break;
    case WM_SYSCOMMAND:
      SysCommand(wParam);
      return 0;  // never passed on
    case WM_SETFOCUS:
      DoEnter();
      return 0;
    case WM_KILLFOCUS:
      DoExit();
      return 0;
    case WM_NCDESTROY:
      FHandle = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vantrel
