/*
 * Hosts a WebView2 browser in a window and forwards its events and operations to the host's
 * callbacks. Creation is a chain of asynchronous steps, each started by the previous step's
 * completion: InitializeWebView, then CreateEnvironmentCompleted, then CreateController, then
 * CreateCoreWebView2ControllerCompleted, which registers the event handlers, tells the host,
 * resizes the view and loads any URL that was remembered. Each creation and completion handler
 * holds a weak_ptr to FAlive and does nothing once the control is gone. CheckResult records every
 * HRESULT in FLastErrorCode. Most operations do nothing without a view, while the settings
 * accessors throw.
 */
#include "shared/edge/edge_browser.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/com_object.h"
#include "platform/com_text.h"
#include "platform/swallowed_errors.h"
#include "platform/memory_istream.h"
#include "shared/base/text_file.h"

namespace vantrel {

namespace {
// Message of the EEdgeError that is raised when controller creation fails and no creation handler
// is set.
constexpr char kCreateFailed[] = "Failed to create Edge browser control";
// Message of the error that ReadSetting and WriteSetting throw when the settings object is
// missing.
constexpr char kNotInstantiated[] = "WebView2 not instantiated";
// SysCommand compares the window command it receives against these two values: the first hides the
// controller and the second shows it again.
constexpr uintptr_t kScMinimize = 0xF020;
constexpr uintptr_t kScRestore = 0xF120;
// ServeAcceleratorKeyPressed maps each key event kind to one of these messages before it asks
// IsShortCut.
constexpr UINT kWmKeyDown = 0x100, kWmKeyUp = 0x101, kWmSysKeyDown = 0x104, kWmSysKeyUp = 0x105;

// A value read from event arguments whose read result is not examined.
template <typename T, typename Args, typename Getter>
T ReadOr(Args* args, Getter getter, T fallback) {
  T value = fallback;
  // args is not touched when it is null, and after a failed read the value is reset to the
  // fallback, so a failed get_IsSuccess yields FALSE.
  if (args && FAILED((args->*getter)(&value))) value = fallback;
  return value;
}
}  // namespace

TCustomEdgeBrowser::TCustomEdgeBrowser() = default;

TCustomEdgeBrowser::~TCustomEdgeBrowser() = default;

// Destroy only closes the view and controller; FWebViewEnvironment stays held.
void TCustomEdgeBrowser::Destroy() { CloseWebView(); }

// Successes are stored as well, so FLastErrorCode always holds the most recent result, and the
// creation failure path passes it on.
bool TCustomEdgeBrowser::CheckResult(HRESULT hr) {
  {
    std::lock_guard<std::mutex> guard(FCritSec);
    FLastErrorCode = hr;
  }
  return SUCCEEDED(hr);
}

// All four objects must be held; after CloseWebView this is false, because FWebView is reset.
bool TCustomEdgeBrowser::WebViewCreated() const {
  return FWebViewEnvironment && FWebViewController && FWebView && FWebViewSettings;
}

// --- Creation -------------------------------------------------------------

void TCustomEdgeBrowser::ParentChanged(bool hasParent) {
  // Creation starts only when a parent arrives outside design mode; losing the parent does nothing
  // here.
  if (hasParent && !IsDesigning()) CreateWebView();
}

void TCustomEdgeBrowser::WindowRecreated() {
  // The view is rebuilt only if one existed; InitializeWebView closes the old view first.
  if (FWebView) ReinitializeWebView();
}

void TCustomEdgeBrowser::CreateWebView() {
  // Guards against duplicate creation: a second call while a view exists, or while creation is in
  // flight, returns at once.
  if (FWebView || FBrowserControlState == TBrowserControlState::Creating) return;
  FBrowserControlState = TBrowserControlState::Creating;
  // On this, the UI thread: WebView2 objects belong to the thread that asks
  // for them, and its completions arrive through that thread's messages.
  InitializeWebView();
}

void TCustomEdgeBrowser::ReinitializeWebView() { InitializeWebView(); }

void TCustomEdgeBrowser::ReinitializeWebViewWithNewBrowser() {
  // The browser process is ended before the view is rebuilt, so the new view starts with a new
  // browser.
  CloseBrowserProcess();
  ReinitializeWebView();
}

void TCustomEdgeBrowser::InitializeWebView() {
  // Any previous view is closed first, and the size ratio goes back to 1.0 so that the new view
  // fills the client area.
  CloseWebView();
  FSizeRatio = 1.0;
  FWebViewFocusEventActive = false;
  auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [this, alive = std::weak_ptr<bool>(FAlive)](HRESULT result, ICoreWebView2Environment* environment) {
        // Once the control is destroyed, FAlive is expired, and the late completion returns S_OK
        // without touching this.
        return alive.expired() ? S_OK : CreateEnvironmentCompleted(result, environment);
      });
  const HRESULT hr = LoaderCreateEnvironment(handler.Get());
  // A request that fails at once is reported through a posted call, so the host's handler runs
  // from the message loop and not inside this call.
  if (!CheckResult(hr)) PostToUiThread([this, hr] { ReportCreationFailure(hr); });
}

void TCustomEdgeBrowser::ReportCreationFailure(HRESULT result) {
  // The report goes only to the host's handler; when none is set, the failure leaves no trace
  // beyond FLastErrorCode.
  if (FOnCreateWebViewCompleted) FOnCreateWebViewCompleted(this, result);
}

HRESULT TCustomEdgeBrowser::CreateEnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment) {
  if (CheckResult(result) && environment) {
    FWebViewEnvironment = ComPtr<ICoreWebView2Environment>::Share(environment);
    // One more reference, never given back: the environment lives until the
    // process ends, as the browser runtime expects of its hosts.
    environment->AddRef();
    CreateController();
  } else {
    // A success code that comes with a null environment is reported as E_POINTER.
    const HRESULT failure = SUCCEEDED(result) ? E_POINTER : result;
    PostToUiThread([this, failure] { ReportCreationFailure(failure); });
  }
  // The runtime always gets S_OK; failures reach the host through ReportCreationFailure.
  return S_OK;
}

void TCustomEdgeBrowser::CreateController() {
  if (!FWebViewEnvironment) return;
  auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [this, alive = std::weak_ptr<bool>(FAlive)](HRESULT result, ICoreWebView2Controller* controller) {
        return alive.expired() ? S_OK : CreateCoreWebView2ControllerCompleted(result, controller);
      });
  // The controller is created on this control's window. If the request fails at once, CheckResult
  // only records the failure, and no completion follows.
  CheckResult(FWebViewEnvironment->CreateCoreWebView2Controller(NativeHandle(), handler.Get()));
}

HRESULT TCustomEdgeBrowser::CreateCoreWebView2ControllerCompleted(HRESULT result, ICoreWebView2Controller* controller) {
  // Each step runs only when the previous one produced a non-null object. Each out-parameter
  // pointer is reset before Put so it starts out empty.
  bool ok = CheckResult(result) && controller;
  if (ok) {
    FWebViewController = ComPtr<ICoreWebView2Controller>::Share(controller);
    FWebView.Reset();
    ok = CheckResult(FWebViewController->get_CoreWebView2(FWebView.Put())) && FWebView;
  }
  if (ok) {
    FWebViewSettings.Reset();
    ok = CheckResult(FWebView->get_Settings(FWebViewSettings.Put())) && FWebViewSettings;
  }
  if (!ok) {
    // When the call succeeded but returned a null object, FLastErrorCode still holds that success
    // code, and this is what the handler receives.
    FBrowserControlState = TBrowserControlState::Failed;
    if (FOnCreateWebViewCompleted) {
      FOnCreateWebViewCompleted(this, FLastErrorCode);
    } else {
      // Raised for the application's error reporting, not into the browser's callback.
      const HRESULT code = FLastErrorCode;
      // The error is posted, so HandleException runs on the UI thread after this completion has
      // returned to the runtime.
      PostToUiThread([this, code] { HandleException(EEdgeError(kCreateFailed, code)); });
    }
    return S_OK;
  }

  FBrowserControlState = TBrowserControlState::Created;
  // Handlers are in place before the host's handler can navigate.
  RegisterEvents();
  // The host hears of success only after the state is Created and the event handlers are in place.
  if (FOnCreateWebViewCompleted) FOnCreateWebViewCompleted(this, result);
  // The view takes the current client rectangle and size ratio, then loads the URL that Navigate
  // remembered while no view existed.
  Resize();
  if (!FLastURL.empty()) Navigate(FLastURL);
  return S_OK;
}

// --- Events ---------------------------------------------------------------

void TCustomEdgeBrowser::ReportFailedSubscription(const char* event, HRESULT result) {
  char code[16];
  // Formats the result as "0x" and eight upper-case hex digits, for example 0x80004005, which fits
  // the 16-byte buffer with its terminator.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  WriteErrorReport(std::string("subscribing to the browser's ") + event + " event failed (" + code + ")");
}

void TCustomEdgeBrowser::RegisterEvents() {
  // Each handler below checks its host callback first and returns S_OK when none is set. The
  // lambdas capture this directly, and CloseWebView removes them before the objects go.
  ICoreWebView2* web = FWebView.Get();
  Subscribe(web, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
            MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                  if (!FOnNavigationStarting) return S_OK;
                  // The wrapper lives on the stack for this callback only, so the host must not
                  // keep the pointer it receives.
                  TNavigationStartingEventArgs a(args);
                  FOnNavigationStarting(this, &a);
                  return S_OK;
                }),
            "NavigationStarting");
  Subscribe(web, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
            MakeHandler<ICoreWebView2NavigationCompletedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                  if (!FOnNavigationCompleted) return S_OK;
                  // Arguments that cannot be read give the host a failed navigation with an
                  // unknown error status.
                  const BOOL success =
                      ReadOr<BOOL>(args, &ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess, FALSE);
                  const auto status = ReadOr<COREWEBVIEW2_WEB_ERROR_STATUS>(
                      args, &ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus,
                      COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
                  FOnNavigationCompleted(this, success != FALSE, status);
                  return S_OK;
                }),
            "NavigationCompleted");
  Subscribe(web, &ICoreWebView2::add_SourceChanged, &ICoreWebView2::remove_SourceChanged,
            MakeHandler<ICoreWebView2SourceChangedEventHandler>([this](ICoreWebView2*,
                                                                       ICoreWebView2SourceChangedEventArgs* args) {
              if (!FOnSourceChanged) return S_OK;
              FOnSourceChanged(
                  this, ReadOr<BOOL>(args, &ICoreWebView2SourceChangedEventArgs::get_IsNewDocument, FALSE) != FALSE);
              return S_OK;
            }),
            "SourceChanged");
  Subscribe(web, &ICoreWebView2::add_HistoryChanged, &ICoreWebView2::remove_HistoryChanged,
            MakeHandler<ICoreWebView2HistoryChangedEventHandler>([this](ICoreWebView2*, IUnknown*) {
              if (FOnHistoryChanged) FOnHistoryChanged(this);
              return S_OK;
            }),
            "HistoryChanged");
  Subscribe(web, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
            MakeHandler<ICoreWebView2ContentLoadingEventHandler>([this](ICoreWebView2*,
                                                                        ICoreWebView2ContentLoadingEventArgs* args) {
              if (!FOnContentLoading) return S_OK;
              const BOOL errorPage = ReadOr<BOOL>(args, &ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage, FALSE);
              // A navigation id that cannot be read is passed on as 0.
              const UINT64 id = ReadOr<UINT64>(args, &ICoreWebView2ContentLoadingEventArgs::get_NavigationId, 0);
              FOnContentLoading(this, errorPage != FALSE, id);
              return S_OK;
            }),
            "ContentLoading");
  Subscribe(web, &ICoreWebView2::add_DocumentTitleChanged, &ICoreWebView2::remove_DocumentTitleChanged,
            MakeHandler<ICoreWebView2DocumentTitleChangedEventHandler>([this](ICoreWebView2*, IUnknown*) {
              // The title is read fresh through DocumentTitle and is empty when that read fails.
              if (FOnDocumentTitleChanged) FOnDocumentTitleChanged(this, DocumentTitle());
              return S_OK;
            }),
            "DocumentTitleChanged");
  Subscribe(web, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
            MakeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                  if (!FOnNewWindowRequested) return S_OK;
                  TNewWindowRequestedEventArgs a(args);
                  FOnNewWindowRequested(this, &a);
                  return S_OK;
                }),
            "NewWindowRequested");
  Subscribe(web, &ICoreWebView2::add_FrameNavigationStarting, &ICoreWebView2::remove_FrameNavigationStarting,
            MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                  if (!FOnFrameNavigationStarting) return S_OK;
                  TNavigationStartingEventArgs a(args);
                  FOnFrameNavigationStarting(this, &a);
                  return S_OK;
                }),
            "FrameNavigationStarting");
  Subscribe(web, &ICoreWebView2::add_FrameNavigationCompleted, &ICoreWebView2::remove_FrameNavigationCompleted,
            MakeHandler<ICoreWebView2NavigationCompletedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                  if (!FOnFrameNavigationCompleted) return S_OK;
                  const BOOL success =
                      ReadOr<BOOL>(args, &ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess, FALSE);
                  const auto status = ReadOr<COREWEBVIEW2_WEB_ERROR_STATUS>(
                      args, &ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus,
                      COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
                  FOnFrameNavigationCompleted(this, success != FALSE, status);
                  return S_OK;
                }),
            "FrameNavigationCompleted");
  Subscribe(web, &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
            MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                  if (!FOnWebResourceRequested) return S_OK;
                  TWebResourceRequestedEventArgs a(args);
                  FOnWebResourceRequested(this, &a);
                  return S_OK;
                }),
            "WebResourceRequested");
  Subscribe(web, &ICoreWebView2::add_ScriptDialogOpening, &ICoreWebView2::remove_ScriptDialogOpening,
            MakeHandler<ICoreWebView2ScriptDialogOpeningEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
                  if (!FOnScriptDialogOpening) return S_OK;
                  TScriptDialogOpeningEventArgs a(args);
                  FOnScriptDialogOpening(this, &a);
                  return S_OK;
                }),
            "ScriptDialogOpening");
  Subscribe(web, &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
            MakeHandler<ICoreWebView2PermissionRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                  if (!FOnPermissionRequested) return S_OK;
                  TPermissionRequestedEventArgs a(args);
                  FOnPermissionRequested(this, &a);
                  return S_OK;
                }),
            "PermissionRequested");
  Subscribe(web, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
            MakeHandler<ICoreWebView2ProcessFailedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                  if (!FOnProcessFailed) return S_OK;
                  // A failure kind that cannot be read is reported as the browser process having
                  // exited.
                  FOnProcessFailed(this, ReadOr<COREWEBVIEW2_PROCESS_FAILED_KIND>(
                                             args, &ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind,
                                             COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED));
                  return S_OK;
                }),
            "ProcessFailed");
  Subscribe(web, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
            MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                  if (!FOnWebMessageReceived) return S_OK;
                  TWebMessageReceivedEventArgs a(args);
                  FOnWebMessageReceived(this, &a);
                  return S_OK;
                }),
            "WebMessageReceived");
  Subscribe(
      web, &ICoreWebView2::add_ContainsFullScreenElementChanged,
      &ICoreWebView2::remove_ContainsFullScreenElementChanged,
      MakeHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>([this](ICoreWebView2* sender, IUnknown*) {
        if (!FOnContainsFullScreenElementChanged) return S_OK;
        BOOL value = FALSE;
        // The state is read from the sender rather than from the arguments, and the host is not
        // called when that read fails.
        if (!sender || !CheckResult(sender->get_ContainsFullScreenElement(&value))) return S_OK;
        FOnContainsFullScreenElementChanged(this, value != FALSE);
        return S_OK;
      }),
      "ContainsFullScreenElementChanged");
  Subscribe(web, &ICoreWebView2::add_WindowCloseRequested, &ICoreWebView2::remove_WindowCloseRequested,
            MakeHandler<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) {
              if (FOnWindowCloseRequested) FOnWindowCloseRequested(this);
              return S_OK;
            }),
            "WindowCloseRequested");

  // Zoom, focus movement, accelerator keys and focus changes are events of the controller, not of
  // the view.
  ICoreWebView2Controller* controller = FWebViewController.Get();
  Subscribe(controller, &ICoreWebView2Controller::add_ZoomFactorChanged,
            &ICoreWebView2Controller::remove_ZoomFactorChanged,
            MakeHandler<ICoreWebView2ZoomFactorChangedEventHandler>([this](ICoreWebView2Controller*, IUnknown*) {
              if (FOnZoomFactorChanged) FOnZoomFactorChanged(this, ZoomFactor());
              return S_OK;
            }),
            "ZoomFactorChanged");
  Subscribe(controller, &ICoreWebView2Controller::add_MoveFocusRequested,
            &ICoreWebView2Controller::remove_MoveFocusRequested,
            MakeHandler<ICoreWebView2MoveFocusRequestedEventHandler>(
                [this](ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
                  // The browser asks to pass focus on when Tab leaves its content.
                  ServeMoveFocusRequested(args);
                  return S_OK;
                }),
            "MoveFocusRequested");
  Subscribe(controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
            &ICoreWebView2Controller::remove_AcceleratorKeyPressed,
            MakeHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
                [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                  ServeAcceleratorKeyPressed(args);
                  return S_OK;
                }),
            "AcceleratorKeyPressed");
  Subscribe(controller, &ICoreWebView2Controller::add_GotFocus, &ICoreWebView2Controller::remove_GotFocus,
            MakeHandler<ICoreWebView2FocusChangedEventHandler>([this](ICoreWebView2Controller*, IUnknown*) {
              ServeGotFocus();
              return S_OK;
            }),
            "GotFocus");
  Subscribe(controller, &ICoreWebView2Controller::add_LostFocus, &ICoreWebView2Controller::remove_LostFocus,
            MakeHandler<ICoreWebView2FocusChangedEventHandler>([this](ICoreWebView2Controller*, IUnknown*) {
              // Losing focus only runs the host's OnExit; the browser's focus is left as it is.
              DoExit();
              return S_OK;
            }),
            "LostFocus");
}

// --- Teardown -------------------------------------------------------------

void TCustomEdgeBrowser::CloseWebView() {
  // Every handler goes before the objects: no event reaches a closing control.
  FSubscriptions.RemoveAll();
  if (FWebView) {
    ICoreWebView2* web = FWebView.Get();
    // Only the tokens are stored, so each receiver is looked up again by its event name. Names
    // whose lookup fails are skipped, and the map is emptied anyway.
    for (const auto& [name, token] : FDevToolsProtocolEventReceivedTokenMap) {
      ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
      if (CheckResult(web->GetDevToolsProtocolEventReceiver(ToWide(name), receiver.Put())) && receiver) {
        receiver->remove_DevToolsProtocolEventReceived(token);
      }
    }
    FDevToolsProtocolEventReceivedTokenMap.clear();
    // FWebViewSettings and FWebViewEnvironment are kept here; only the view and the controller are
    // released.
    FWebView.Reset();
  }
  if (FWebViewController) {
    // The controller is closed before its pointer is dropped.
    FWebViewController->Close();
    FWebViewController.Reset();
  }
}

void TCustomEdgeBrowser::CloseBrowserProcess() {
  // The id is read before CloseWebView, because BrowserProcessID needs FWebView. A result of 0
  // means no process is known, and then none is ended.
  const uint32_t processId = BrowserProcessID();
  CloseWebView();
  if (processId != 0) EndBrowserProcess(processId);
}

// --- Window integration ---------------------------------------------------

void TCustomEdgeBrowser::Resize() {
  if (!FWebViewController) return;
  RECT bounds = ClientRect();
  // Only the right and bottom edges are scaled from the left and top: left 10, right 810 and ratio
  // 0.5 give 800 * 0.5 + 10 = 410, truncated toward zero.
  bounds.right = static_cast<LONG>(std::trunc((bounds.right - bounds.left) * FSizeRatio + bounds.left));
  bounds.bottom = static_cast<LONG>(std::trunc((bounds.bottom - bounds.top) * FSizeRatio + bounds.top));
  CheckResult(FWebViewController->put_Bounds(bounds));
}

void TCustomEdgeBrowser::NotifyParentWindowPositionChanged() {
  if (FWebViewController) CheckResult(FWebViewController->NotifyParentWindowPositionChanged());
}

void TCustomEdgeBrowser::SetSizeRatio(double ratio) {
  // The ratio is kept until InitializeWebView sets it back to 1.0.
  FSizeRatio = ratio;
  Resize();
}

void TCustomEdgeBrowser::VisibleChanged(bool visible) {
  if (FWebViewController) CheckResult(FWebViewController->put_IsVisible(visible ? TRUE : FALSE));
}

void TCustomEdgeBrowser::SysCommand(uintptr_t command) {
  if (!FWebViewController) return;
  // The view is hidden on minimize and shown on restore; all other commands are ignored.
  if (command == kScMinimize)
    CheckResult(FWebViewController->put_IsVisible(FALSE));
  else if (command == kScRestore)
    CheckResult(FWebViewController->put_IsVisible(TRUE));
}

void TCustomEdgeBrowser::SetFocus() {
  if (FWebViewController) CheckResult(FWebViewController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
}

void TCustomEdgeBrowser::DoEnter() {
  if (OnEnter) OnEnter(this);
  // When DoEnter comes from the browser's own GotFocus, the flag is set and focus is not moved
  // again. When focus comes from the host window, it is passed into the view.
  if (!FWebViewFocusEventActive && FWebViewController) {
    CheckResult(FWebViewController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
  }
}

void TCustomEdgeBrowser::DoExit() {
  if (OnExit) OnExit(this);
}

void TCustomEdgeBrowser::ServeGotFocus() {
  FWebViewFocusEventActive = true;
  // The guard clears the flag when the scope ends, even if DoEnter throws, so later entries from
  // the host move focus again.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FWebViewFocusEventActive};
  DoEnter();
}

void TCustomEdgeBrowser::ServeMoveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args) {
  COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
  // If the reason cannot be read, nothing happens. Next and previous move through the host's
  // controls forward or backward, and other reasons are ignored.
  if (!args || !CheckResult(args->get_Reason(&reason))) return;
  if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT)
    SelectNext(true);
  else if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
    SelectNext(false);
}

void TCustomEdgeBrowser::ServeAcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  if (!args) return;
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  UINT virtualKey = 0;
  INT keyLParam = 0;
  if (!CheckResult(args->get_KeyEventKind(&kind)) || !CheckResult(args->get_VirtualKey(&virtualKey)) ||
      !CheckResult(args->get_KeyEventLParam(&keyLParam))) {
    return;
  }
  UINT message;
  switch (kind) {
    case COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN:
      message = kWmKeyDown;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP:
      message = kWmKeyUp;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN:
      message = kWmSysKeyDown;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP:
      message = kWmSysKeyUp;
      break;
    // Key event kinds outside the four mapped ones are never offered to IsShortCut.
    default:
      return;
  }
  // Handled is set only when the host claims the key as a shortcut; otherwise the browser
  // processes it.
  if (IsShortCut(message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(keyLParam))) args->put_Handled(TRUE);
}

// --- Operations -----------------------------------------------------------

void TCustomEdgeBrowser::Navigate(const ustring& AUrl) {
  // With a view, the address is loaded at once. Without one, it is remembered for the end of
  // creation, unless it is blank or holds only control characters, in which case any URL
  // remembered earlier is kept.
  if (FWebView) {
    CheckResult(FWebView->Navigate(ToWide(AUrl)));
  } else if (!TrimControls(AUrl).empty()) {
    FLastURL = AUrl;
  }
}

void TCustomEdgeBrowser::NavigateToString(const ustring& AHTMLContent) {
  // Without a view the content is dropped, not remembered as Navigate does with addresses.
  if (FWebView) CheckResult(FWebView->NavigateToString(ToWide(AHTMLContent)));
}

void TCustomEdgeBrowser::GoBack() {
  if (FWebView) CheckResult(FWebView->GoBack());
}
void TCustomEdgeBrowser::GoForward() {
  if (FWebView) CheckResult(FWebView->GoForward());
}
void TCustomEdgeBrowser::Refresh() {
  if (FWebView) CheckResult(FWebView->Reload());
}
void TCustomEdgeBrowser::Stop() {
  if (FWebView) CheckResult(FWebView->Stop());
}

void TCustomEdgeBrowser::ExecuteScript(const ustring& JavaScript) {
  if (!FWebView) return;
  // The HRESULT of the ExecuteScript call is not recorded. The handler skips the host once the
  // control is gone, and otherwise hands over the result code and the script's JSON text.
  FWebView->ExecuteScript(
      ToWide(JavaScript),
      MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([this, alive = std::weak_ptr<bool>(FAlive)](
                                                                  HRESULT result, LPCWSTR json) {
        if (!alive.expired() && FOnExecuteScript) FOnExecuteScript(this, result, FromWide(json));
        return S_OK;
      }).Get());
}

void TCustomEdgeBrowser::CallDevToolsProtocolMethod(const ustring& method, const ustring& parametersJson) {
  if (!FWebView) return;
  // The method's reply is discarded; only a failure of the call itself is recorded.
  CheckResult(FWebView->CallDevToolsProtocolMethod(
      ToWide(method), ToWide(parametersJson),
      MakeHandler<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>([](HRESULT, LPCWSTR) {
        return S_OK;
      }).Get()));
}

void TCustomEdgeBrowser::CapturePreviewTo(IStream* stream, TPreviewFormat format) {
  if (!FWebView) return;
  // Every format other than JPEG is captured as PNG.
  const auto imageFormat = format == TPreviewFormat::JPEG ? COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG
                                                          : COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG;
  CheckResult(FWebView->CapturePreview(
      imageFormat, stream,
      MakeHandler<ICoreWebView2CapturePreviewCompletedHandler>([this,
                                                                alive = std::weak_ptr<bool>(FAlive)](HRESULT result) {
        if (!alive.expired() && FOnCapturePreviewCompleted) FOnCapturePreviewCompleted(this, result);
        return S_OK;
      }).Get()));
}

void TCustomEdgeBrowser::CapturePreview(const ustring& AFilename, TPreviewFormat PreviewFormat) {
  ComPtr<IStream> file;
  // If the file cannot be opened, the error is recorded and nothing is captured.
  if (!CheckResult(OpenFileStream(AFilename, file.Put())) || !file) return;
  CapturePreviewTo(file.Get(), PreviewFormat);
}

void TCustomEdgeBrowser::CapturePreview(TMemoryStream& Stream, TPreviewFormat PreviewFormat) {
  // The capture is written from the start of the memory stream.
  Stream.SetPosition(0);
  const ComPtr<IStream> adapter = TMemoryIStream::Borrowing(Stream);
  CapturePreviewTo(adapter.Get(), PreviewFormat);
}

void TCustomEdgeBrowser::AddWebResourceRequestedFilter(const ustring& URL,
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext) {
  if (FWebView) CheckResult(FWebView->AddWebResourceRequestedFilter(ToWide(URL), ResourceContext));
}

bool TCustomEdgeBrowser::AddWebResourceRequestedFilterForAllSources(const ustring& URL,
                                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext) {
  if (!FWebView) return false;
  ComPtr<ICoreWebView2_22> webView22;
  // Returns false when the runtime lacks the ICoreWebView2_22 interface, so the caller can fall
  // back to AddWebResourceRequestedFilter.
  if (FAILED(FWebView->QueryInterface(IidOf<ICoreWebView2_22>(), reinterpret_cast<void**>(webView22.Put()))) ||
      !webView22) {
    return false;
  }
  CheckResult(webView22->AddWebResourceRequestedFilterWithRequestSourceKinds(
      ToWide(URL), ResourceContext, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
  // True means only that the interface exists; a failed add is only recorded in FLastErrorCode.
  return true;
}

void TCustomEdgeBrowser::RemoveWebResourceRequestedFilter(const ustring& URL,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext) {
  if (FWebView) CheckResult(FWebView->RemoveWebResourceRequestedFilter(ToWide(URL), ResourceContext));
}

void TCustomEdgeBrowser::SubscribeToCDPEvent(const ustring& CDPEventName) {
  if (!FWebView) return;
  ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  if (!CheckResult(FWebView->GetDevToolsProtocolEventReceiver(ToWide(CDPEventName), receiver.Put())) || !receiver) {
    return;
  }
  const auto existing = FDevToolsProtocolEventReceivedTokenMap.find(CDPEventName);
  // Subscribing again to the same name first removes the earlier handler, so each name has one
  // handler and one stored token.
  if (existing != FDevToolsProtocolEventReceivedTokenMap.end()) {
    receiver->remove_DevToolsProtocolEventReceived(existing->second);
  }
  EventRegistrationToken token{};
  auto handler = MakeHandler<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>(
      [this, CDPEventName](ICoreWebView2*, ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
        if (!FOnDevToolsProtocolEventReceived) return S_OK;
        LPWSTR json = nullptr;
        // json stays null when args is null or the read fails, and the host is still called with
        // what TakeCoTaskString returns.
        if (args) args->get_ParameterObjectAsJson(&json);
        const ustring parameters = TakeCoTaskString(json);
        FOnDevToolsProtocolEventReceived(this, CDPEventName, parameters);
        return S_OK;
      });
  if (CheckResult(receiver->add_DevToolsProtocolEventReceived(handler.Get(), &token))) {
    // The token is stored only when adding the handler succeeded, so CloseWebView removes only
    // handlers that are live.
    FDevToolsProtocolEventReceivedTokenMap[CDPEventName] = token;
  }
}

// --- Properties -----------------------------------------------------------

ustring TCustomEdgeBrowser::BrowserVersionInfo() {
  LPWSTR version = nullptr;
  // With a view, the version comes from its environment; before creation, the loader is asked
  // instead.
  const HRESULT hr = FWebView && FWebViewEnvironment ? FWebViewEnvironment->get_BrowserVersionString(&version)
                                                     : LoaderGetBrowserVersionString(&version);
  const ustring text = TakeCoTaskString(version);
  // The string is taken whatever hr is; a failed call returns empty text.
  return CheckResult(hr) ? text : ustring();
}

uint32_t TCustomEdgeBrowser::BrowserProcessID() {
  UINT32 id = 0;
  // 0 stands for no view or a failed read, and CloseBrowserProcess then ends no process.
  if (!FWebView || !CheckResult(FWebView->get_BrowserProcessId(&id))) return 0;
  return id;
}

bool TCustomEdgeBrowser::CanGoBack() {
  BOOL value = FALSE;
  return FWebView && CheckResult(FWebView->get_CanGoBack(&value)) && value;
}

bool TCustomEdgeBrowser::CanGoForward() {
  BOOL value = FALSE;
  return FWebView && CheckResult(FWebView->get_CanGoForward(&value)) && value;
}

bool TCustomEdgeBrowser::ContainsFullScreenElement() {
  BOOL value = FALSE;
  return FWebView && CheckResult(FWebView->get_ContainsFullScreenElement(&value)) && value;
}

ustring TCustomEdgeBrowser::DocumentTitle() {
  if (!FWebView) return {};
  LPWSTR title = nullptr;
  const HRESULT hr = FWebView->get_DocumentTitle(&title);
  const ustring text = TakeCoTaskString(title);
  return CheckResult(hr) ? text : ustring();
}

ustring TCustomEdgeBrowser::LocationURL() {
  if (!FWebView) return {};
  LPWSTR source = nullptr;
  const HRESULT hr = FWebView->get_Source(&source);
  const ustring text = TakeCoTaskString(source);
  // A failed read and "about:blank", in any letter case, both come back as an empty string.
  if (!CheckResult(hr) || SameTextIgnoringCase(text, u"about:blank")) return {};
  return text;
}

double TCustomEdgeBrowser::ZoomFactor() {
  double value = 0.0;
  // 0.0 means there is no controller or the read failed; it is also what ZoomFactorChanged passes
  // on then.
  if (!FWebViewController || !CheckResult(FWebViewController->get_ZoomFactor(&value))) return 0.0;
  return value;
}

void TCustomEdgeBrowser::SetZoomFactor(double value) {
  if (FWebViewController) CheckResult(FWebViewController->put_ZoomFactor(value));
}

bool TCustomEdgeBrowser::ReadSetting(HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*get)(BOOL*)) {
  BOOL value = FALSE;
  if (!FWebViewSettings || !CheckResult((FWebViewSettings.Get()->*get)(&value))) {
    // Unlike the other getters, which fall back to defaults, a missing settings object or a failed
    // read throws.
    throw EEdgeError(kNotInstantiated, E_FAIL);
  }
  return value != FALSE;
}

void TCustomEdgeBrowser::WriteSetting(HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*put)(BOOL), bool value) {
  // Only a missing settings object throws; a failed write is just recorded.
  if (!FWebViewSettings) throw EEdgeError(kNotInstantiated, E_FAIL);
  CheckResult((FWebViewSettings.Get()->*put)(value ? TRUE : FALSE));
}

// Each use defines a getter and a setter that forward to ReadSetting and WriteSetting with the
// matching settings method.
#define VANTREL_EDGE_SETTING(Property, Setting)                                                      \
  bool TCustomEdgeBrowser::Property() { return ReadSetting(&ICoreWebView2Settings::get_##Setting); } \
  void TCustomEdgeBrowser::Set##Property(bool value) { WriteSetting(&ICoreWebView2Settings::put_##Setting, value); }

VANTREL_EDGE_SETTING(BuiltInErrorPageEnabled, IsBuiltInErrorPageEnabled)
VANTREL_EDGE_SETTING(DefaultContextMenusEnabled, AreDefaultContextMenusEnabled)
VANTREL_EDGE_SETTING(DefaultScriptDialogsEnabled, AreDefaultScriptDialogsEnabled)
VANTREL_EDGE_SETTING(DevToolsEnabled, AreDevToolsEnabled)
VANTREL_EDGE_SETTING(ScriptEnabled, IsScriptEnabled)
VANTREL_EDGE_SETTING(StatusBarEnabled, IsStatusBarEnabled)
VANTREL_EDGE_SETTING(WebMessageEnabled, IsWebMessageEnabled)
VANTREL_EDGE_SETTING(ZoomControlEnabled, IsZoomControlEnabled)

#undef VANTREL_EDGE_SETTING

}  // namespace vantrel
