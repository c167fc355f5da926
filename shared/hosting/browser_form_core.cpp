#include "shared/hosting/browser_form_core.h"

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

TBrowserFormCore::TBrowserFormCore(std::unique_ptr<IBrowserEngine> engine) : FEngine(std::move(engine)) {
  // Every handler of the engine is wired here, once.
  TEngineEvents events;
  events.created = [this](bool ready, const ustring& failure) { Created(ready, failure); };
  events.resourceRequested = [this](const TEngineRequest& request) { return AnswerRequest(request); };
  events.messageReceived = [this](TPageMessage message) { MessageReceived(std::move(message)); };
  events.newWindowRequested = [this](const ustring& uri, bool user) { return NewWindowRequested(uri, user); };
  // Camera, microphone, location and the like for the application's own
  // pages; any other page gets the browser's default.
  events.permissionRequested = [this](const ustring& uri) { return FAppOrigins.IsAppPage(uri); };
  events.documentLoading = [this](bool errorPage) {
    FDocumentIsApps = !errorPage && FAppOrigins.IsAppDocument(FEngine->Location());
  };
  events.navigationCompleted = [this](TNavigationOutcome outcome) {
    // A cancelled navigation leaves the page as it was.
    if (outcome != TNavigationOutcome::Cancelled) FShowsErrorPage = outcome == TNavigationOutcome::Failed;
    HideProgressBar();
    if (outcome == TNavigationOutcome::Succeeded && FDocumentIsApps && FOnAppPageShown) FOnAppPageShown();
  };
  events.processFailed = [this](TProcessFailure failure, int code) { ProcessFailed(failure, code); };
  events.titleChanged = [this](const ustring& title) {
    if (FOnTitleChanged) FOnTitleChanged(title);
  };
  events.closeRequested = [this] {
    if (FOnCloseRequested) FOnCloseRequested();
  };
  FEngine->SetEvents(std::move(events));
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
  // The first page must not be loaded before the script is in effect, or
  // it would lack window.vtl.
  FEngine->AddDocumentStartScript(ComposePageScripts(), std::move(then));
}

bool TBrowserFormCore::BrowserRunning() const { return !FBrowserFailed && FEngine->Running(); }

bool TBrowserFormCore::PageCanAgreeToClose() {
  return BrowserRunning() && !FShowsErrorPage && FDocumentIsApps && FAppOrigins.IsAppPage(FEngine->Location());
}

void TBrowserFormCore::ReportBrowserFailure(const ustring& text) {
  if (FBrowserFailed) return;
  FBrowserFailed = true;
  HideProgressBar();
  if (FOnBrowserFailed) FOnBrowserFailed(text);
}

void TBrowserFormCore::Created(bool ready, const ustring& failure) {
  if (!ready) return ReportBrowserFailure(u"The web browser could not be started (" + failure + u").");
  FEngine->ApplySettings({FAllowDebug, FAllowContextMenu});
  FEngine->OfferAllRequests();
  AddPageScripts([this] {
    if (!FStartPageURL.empty()) FEngine->Navigate(FStartPageURL);
  });
}

void TBrowserFormCore::MessageReceived(TPageMessage message) {
  if (!FIsRuntime && message.asString == kBrowserClickedMessage) FocusParentOfParent();
  if (FOnWebMessage) FOnWebMessage(std::move(message));
}

bool TBrowserFormCore::CloseQuery() {
  if (!PageCanAgreeToClose()) return true;
  // The page decides: its onCloseQuery calls vtl.app.close() when it agrees.
  const bool canClose = FCanClose;
  FEngine->ExecuteScript(kCloseQueryScript);
  return canClose;
}

void TBrowserFormCore::RetryDevServer(const ustring& devUrl) {
  if (!ShowsErrorPage()) return;
  const ustring shown = FEngine->Location();
  const auto shownOrigin = ParseOrigin(shown), devOrigin = ParseOrigin(devUrl);
  FEngine->Navigate(shownOrigin && devOrigin && *shownOrigin == *devOrigin ? shown : devUrl);
}

bool TBrowserFormCore::PostToPage(const ustring& json) { return FEngine->PostMessageJson(json); }

ustring TBrowserFormCore::PageAddress() const { return FEngine->Location(); }

void TBrowserFormCore::FocusPage() {
  FocusParent();
  FEngine->Focus();
}

ustring TBrowserFormCore::NewWindowParameters(const std::vector<ustring>& args) {
  ustring line;
  for (const ustring& arg : args) line += (line.empty() ? u"" : u" ") + QuoteCommandLineArgument(arg);
  return line;
}

bool TBrowserFormCore::NewWindowRequested(const ustring& uri, bool userInitiated) {
  // Outside the program the browser's own windows are left to it.
  if (!FIsRuntime) return false;
  // Taken whatever follows: the browser never opens a window of its own.
  // Only the app's own pages open windows of the app, and only so many.
  if (!FAppOrigins.IsAppPage(FEngine->Location())) return true;
  if (RunningChildInstances() >= kMaxChildInstances || !FNewWindows.Spend(Now())) return true;
  // Starting a program may run a message loop: after the event.
  std::weak_ptr<bool> alive = FAlive;
  const std::vector<ustring> args = NewWindowArguments(FRuntimeAppID, uri);
  PostToUiThread([this, alive, args, userInitiated] {
    if (alive.expired()) return;
    try {
      StartProcess(OwnExecutablePath(), args, userInitiated);
    } catch (const std::exception&) {
      // No window then, as when the system refuses a new process.
    }
  });
  return true;
}

void TBrowserFormCore::ProcessFailed(TProcessFailure failure, int code) {
  switch (failure) {
    case TProcessFailure::BrowserGone:
      // The browser is gone with its web view: a new one shows the app again
      // (made after this event, not inside it).
      return Recover(FBrowserRecoveries, code, [this] { FEngine->Recreate(); });
    case TProcessFailure::PageGone:
      // The page's process is gone; the browser loads the page again.
      return Recover(FPageRecoveries, code, [this] { FEngine->Reload(); });
    case TProcessFailure::PageUnresponsive:
    case TProcessFailure::Other:
      // An unresponsive page is reported again while it hangs and may come
      // back; failures of frames and helper processes recover by themselves.
      return;
  }
}

void TBrowserFormCore::Recover(TRecoveryBudget& budget, int code, std::function<void()> recover) {
  if (FBrowserFailed) return;
  if (!budget.Spend(Now())) {
    return ReportBrowserFailure(u"The web browser stopped working (process failure kind " + U(std::to_string(code)) +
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
  return inputs;
}

std::optional<TResourceAnswer> TBrowserFormCore::AnswerRequest(const TEngineRequest& request) {
  if (!FHandleRequests) return std::nullopt;
  // Addresses the program answers itself come first.
  if (FServiceHandler) {
    TServiceRequest service;
    service.Uri = request.Uri;
    service.Method = request.Method;
    service.Origin = request.Header ? request.Header(u"Origin") : ustring();
    if (request.Body) service.Body = request.Body();
    if (auto answer = FServiceHandler(service)) return answer;
  }
  // Media asks for ranges; a missing header reads as none.
  return ResolvePackageResource(request.Uri, ResourceInputs(), request.Header ? request.Header(u"Range") : ustring(),
                                request.WholeRanges ? UINT64_MAX : kMaxPartialAnswer);
}

}  // namespace vantrel
