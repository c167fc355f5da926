#include "shared/hosting/browser_form_core.h"

#include <cstdio>
#include <string>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "shared/base/command_line.h"

namespace vantrel {

namespace {
constexpr char16_t kDragOverScript[] =
    u"window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);";
constexpr char16_t kDropScript[] = u"window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);";
constexpr char16_t kClickScript[] =
    u"window.addEventListener(\"click\", function () "
    u"{window.chrome.webview.postMessage(\"vtl-webbrowser-clicked\");});";
}  // namespace

TBrowserFormCore::TBrowserFormCore(std::unique_ptr<TCustomEdgeBrowser> browser) : FEdgeBrowser(std::move(browser)) {
  TCustomEdgeBrowser& b = *FEdgeBrowser;
  b.SetOnProcessFailed(
      [this](TCustomEdgeBrowser* s, COREWEBVIEW2_PROCESS_FAILED_KIND k) { EdgeBrowserProcessFailed(s, k); });
  b.SetOnNewWindowRequested(
      [this](TCustomEdgeBrowser* s, TNewWindowRequestedEventArgs* a) { EdgeBrowserNewWindowRequested(s, a); });
  b.SetOnCreateWebViewCompleted(
      [this](TCustomEdgeBrowser* s, HRESULT hr) { EdgeBrowserCreateWebViewCompleted(s, hr); });
  b.SetOnWebResourceRequested(
      [this](TCustomEdgeBrowser* s, TWebResourceRequestedEventArgs* a) { EdgeBrowserWebResourceRequested(s, a); });
  b.SetOnNavigationCompleted([this](TCustomEdgeBrowser* s, bool ok, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    EdgeBrowserNavigationCompleted(s, ok, status);
  });
  b.SetOnWebMessageReceived(
      [this](TCustomEdgeBrowser* s, TWebMessageReceivedEventArgs* a) { EdgeBrowserWebMessageReceived(s, a); });
  b.SetOnContentLoading([this](TCustomEdgeBrowser* s, bool isErrorPage, uint64_t) {
    FDocumentIsApps = !isErrorPage && FAppOrigins.IsAppDocument(s->LocationURL());
  });
  b.SetOnPermissionRequested(
      [this](TCustomEdgeBrowser* s, TPermissionRequestedEventArgs* a) { EdgeBrowserPermissionRequested(s, a); });
}

TBrowserFormCore::~TBrowserFormCore() = default;

ustring TBrowserFormCore::ComposePageScripts() const {
  ustring script;
  if (FWithExternal) script += u"\r" + ExternalScriptText();
  script += u"\r";
  script += kDragOverScript;
  script += u"\r";
  script += kDropScript;
  if (!FIsRuntime) {
    script += u"\r";
    script += kClickScript;
  }
  return script;
}

bool TRecoveryBudget::Spend(Clock::time_point now) {
  while (!FRecent.empty() && now - FRecent.front() > FWindow) FRecent.pop_front();
  if (FRecent.size() >= FTimes) return false;
  FRecent.push_back(now);
  return true;
}

void TBrowserFormCore::AddPageScripts(std::function<void()> then) {
  ICoreWebView2* web = FEdgeBrowser->DefaultInterface();
  if (!web) return then();
  // The script is in effect only once its completion arrived: the first
  // page must not be loaded before, or it would lack window.vtl.
  std::weak_ptr<bool> alive = FAlive;
  auto done =
      MakeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([alive, then](HRESULT, LPCWSTR) {
        if (!alive.expired()) then();
        return S_OK;
      });
  if (FAILED(web->AddScriptToExecuteOnDocumentCreated(ToWide(ComposePageScripts()), done.Get()))) then();
}

bool TBrowserFormCore::BrowserRunning() const {
  return !FBrowserFailed && FEdgeBrowser->BrowserControlState() == TCustomEdgeBrowser::TBrowserControlState::Created;
}

bool TBrowserFormCore::PageCanAgreeToClose() {
  return BrowserRunning() && !FShowsErrorPage && FDocumentIsApps && FAppOrigins.IsAppPage(FEdgeBrowser->LocationURL());
}

void TBrowserFormCore::ReportBrowserFailure(const ustring& text) {
  if (FBrowserFailed) return;
  FBrowserFailed = true;
  HideProgressBar();
  if (FOnBrowserFailed) FOnBrowserFailed(text);
}

void TBrowserFormCore::EdgeBrowserCreateWebViewCompleted(TCustomEdgeBrowser*, HRESULT AResult) {
  if (FAILED(AResult)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(AResult));
    return ReportBrowserFailure(u"The web browser could not be started (error " + U(code) + u").");
  }
  if (ICoreWebView2Settings* settings = FEdgeBrowser->SettingsInterface()) {
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsBuiltInErrorPageEnabled(TRUE);
    settings->put_AreDevToolsEnabled(FAllowDebug ? TRUE : FALSE);
    settings->put_AreDefaultContextMenusEnabled(FAllowContextMenu ? TRUE : FALSE);
  }
  // Current browsers raise the older filter's event only for the main frame
  // and its same-origin frames: every frame and worker needs the newer one.
  if (!FEdgeBrowser->AddWebResourceRequestedFilterForAllSources(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)) {
    FEdgeBrowser->AddWebResourceRequestedFilter(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  AddPageScripts([this] {
    if (!FStartPageURL.empty()) FEdgeBrowser->Navigate(FStartPageURL);
  });
}

namespace {
// Where a page's File objects are: WebView2 hands the host their paths with
// the message they were posted with. More than a drop can hold is ignored.
std::vector<std::optional<ustring>> PostedFiles(ICoreWebView2WebMessageReceivedEventArgs* args) {
  constexpr UINT32 kMaxFiles = 10000;
  std::vector<std::optional<ustring>> files;
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> args2;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (FAILED(args->QueryInterface(IidOf<ICoreWebView2WebMessageReceivedEventArgs2>(),
                                  reinterpret_cast<void**>(args2.Put()))) ||
      FAILED(args2->get_AdditionalObjects(objects.Put())) || !objects || FAILED(objects->get_Count(&count))) {
    return files;
  }
  for (UINT32 i = 0; i < count && i < kMaxFiles; ++i) {
    ComPtr<IUnknown> object;
    ComPtr<ICoreWebView2File> file;
    LPWSTR path = nullptr;
    if (SUCCEEDED(objects->GetValueAtIndex(i, object.Put())) && object &&
        SUCCEEDED(object->QueryInterface(IidOf<ICoreWebView2File>(), reinterpret_cast<void**>(file.Put()))) &&
        SUCCEEDED(file->get_Path(&path)) && path) {
      files.emplace_back(TakeCoTaskString(path));
    } else {
      files.emplace_back(std::nullopt);
    }
  }
  return files;
}
}  // namespace

void TBrowserFormCore::EdgeBrowserWebMessageReceived(TCustomEdgeBrowser*, TWebMessageReceivedEventArgs* Args) {
  if (!Args || !Args->ArgsInterface()) return;
  ICoreWebView2WebMessageReceivedEventArgs* args = Args->ArgsInterface();
  TPageMessage message;
  LPWSTR text = nullptr;
  // A message that is not a string fails here and reads as empty text.
  const bool isString = SUCCEEDED(args->TryGetWebMessageAsString(&text));
  message.asString = TakeCoTaskString(text);
  if (!FIsRuntime && isString && message.asString == kBrowserClickedMessage) FocusParentOfParent();
  if (!FOnWebMessage) return;
  LPWSTR json = nullptr;
  args->get_WebMessageAsJson(&json);
  // Straight to UTF-8, the browser's copy freed: a large call (a file's
  // contents) is held once more at most.
  message.json = TakeCoTaskStringAsUtf8(json);
  LPWSTR source = nullptr;
  args->get_Source(&source);
  message.source = TakeCoTaskString(source);
  message.files = PostedFiles(args);
  FOnWebMessage(std::move(message));
}

bool TBrowserFormCore::PostToPage(const ustring& json) {
  ICoreWebView2* web = FEdgeBrowser->DefaultInterface();
  return web && SUCCEEDED(web->PostWebMessageAsJson(ToWide(json)));
}

ustring TBrowserFormCore::PageAddress() const { return FEdgeBrowser->LocationURL(); }

void TBrowserFormCore::FocusPage() {
  FocusParent();
  FEdgeBrowser->SetFocus();
}

ustring TBrowserFormCore::NewWindowParameters(const ustring& appId, const ustring& uri) {
  return QuoteCommandLineArgument(appId) + u" " + QuoteCommandLineArgument(uri);
}

void TBrowserFormCore::EdgeBrowserNewWindowRequested(TCustomEdgeBrowser*, TNewWindowRequestedEventArgs* Args) {
  if (!FIsRuntime || !Args || !Args->ArgsInterface()) return;
  LPWSTR rawUri = nullptr;
  Args->ArgsInterface()->get_Uri(&rawUri);
  const ustring uri = TakeCoTaskString(rawUri);
  BOOL userInitiated = FALSE;
  Args->ArgsInterface()->get_IsUserInitiated(&userInitiated);
  // Handled whatever follows: the browser never opens a window of its own.
  Args->ArgsInterface()->put_Handled(TRUE);
  // Only the app's own pages open windows of the app, and only so many.
  if (!FAppOrigins.IsAppPage(FEdgeBrowser->LocationURL())) return;
  if (RunningChildInstances() >= kMaxChildInstances || !FNewWindows.Spend(Now())) return;
  // Starting a program may run a message loop: after the event.
  std::weak_ptr<bool> alive = FAlive;
  const ustring parameters = NewWindowParameters(FRuntimeAppID, uri);
  PostToUiThread([this, alive, parameters, user = userInitiated != FALSE] {
    if (alive.expired()) return;
    try {
      StartProcess(OwnExecutablePath(), parameters, user);
    } catch (const std::exception&) {
      // No window then, as when the system refuses a new process.
    }
  });
}

void TBrowserFormCore::EdgeBrowserPermissionRequested(TCustomEdgeBrowser*, TPermissionRequestedEventArgs* Args) {
  if (!Args || !Args->ArgsInterface()) return;
  // Camera, microphone, location and the like for the application's own
  // pages; any other page gets the browser's default.
  LPWSTR uri = nullptr;
  Args->ArgsInterface()->get_Uri(&uri);
  if (FAppOrigins.IsAppPage(TakeCoTaskString(uri))) {
    Args->ArgsInterface()->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
  }
}

void TBrowserFormCore::EdgeBrowserNavigationCompleted(TCustomEdgeBrowser*, bool IsSuccess,
                                                      COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatus) {
  // A cancelled navigation leaves the page as it was.
  if (IsSuccess || WebErrorStatus != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) FShowsErrorPage = !IsSuccess;
  HideProgressBar();
}

void TBrowserFormCore::EdgeBrowserProcessFailed(TCustomEdgeBrowser*, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The browser is gone with its web view: a new one shows the app again
      // (made after this event, not inside it).
      return Recover(FBrowserRecoveries, kind, [this] { FEdgeBrowser->ReinitializeWebView(); });
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The page's process is gone; the browser loads the page again.
      return Recover(FPageRecoveries, kind, [this] { FEdgeBrowser->Refresh(); });
    default:
      // An unresponsive page is reported again while it hangs and may come
      // back; failures of frames and helper processes recover by themselves.
      return;
  }
}

void TBrowserFormCore::Recover(TRecoveryBudget& budget, COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                               std::function<void()> recover) {
  if (FBrowserFailed) return;
  if (!budget.Spend(Now())) {
    return ReportBrowserFailure(u"The web browser stopped working (process failure kind " + U(std::to_string(kind)) +
                                u").");
  }
  std::weak_ptr<bool> alive = FAlive;
  PostToUiThread([alive, recover] {
    if (!alive.expired()) recover();
  });
}

TResourceServerInputs TBrowserFormCore::ResourceInputs() const {
  TResourceServerInputs inputs;
  inputs.HandleRequests = FHandleRequests;
  inputs.ExeZip = FExeZip;
  inputs.AppDirName = FAppDirName;
  inputs.AppDirPath = FAppDirPath;
  inputs.SecureOrigin = FSecureOrigin;
  inputs.ContentTypes = FContentTypes.get();
  inputs.Services = &FServiceHandler;
  return inputs;
}

void TBrowserFormCore::EdgeBrowserWebResourceRequested(TCustomEdgeBrowser* Sender,
                                                       TWebResourceRequestedEventArgs* Args) {
  vantrel::EdgeBrowserWebResourceRequested(Sender, Args, ResourceInputs());
}

}  // namespace vantrel
