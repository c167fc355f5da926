#pragma once
// What the browser host form decides, apart from its window and whatever
// engine shows the pages: the page scripts, the settings, the start page,
// which pages and documents are the app's, new windows as new processes,
// permissions, recovery from a failed browser, and the resource server.
// It drives the engine through IBrowserEngine only; the Windows form
// (TBrowserForm) supplies the window-side hooks.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/hosting/app_origin.h"
#include "shared/hosting/browser_engine.h"
#include "shared/hosting/page_message.h"
#include "shared/hosting/package_resource_server.h"
#include "shared/package/zip_archive.h"

namespace vantrel {

// How often a failed browser is brought back: at most `times` within
// `window`; beyond that the failure stands.
class TRecoveryBudget {
 public:
  using Clock = std::chrono::steady_clock;
  TRecoveryBudget(size_t times, Clock::duration window) : FTimes(times), FWindow(window) {}
  // Whether one more recovery is allowed at `now` (and counts it if so).
  bool Spend(Clock::time_point now);

 private:
  size_t FTimes;
  Clock::duration FWindow;
  std::deque<Clock::time_point> FRecent;
};

class TBrowserFormCore {
 public:
  // Takes the engine over and attaches the form's handlers to it.
  explicit TBrowserFormCore(std::unique_ptr<IBrowserEngine> engine);
  virtual ~TBrowserFormCore();
  TBrowserFormCore(const TBrowserFormCore&) = delete;
  TBrowserFormCore& operator=(const TBrowserFormCore&) = delete;

  TZipArchive* ExeZip() const { return FExeZip; }
  void SetExeZip(TZipArchive* zip) { FExeZip = zip; }
  bool IsRuntime() const { return FIsRuntime; }
  void SetIsRuntime(bool value) { FIsRuntime = value; }
  const ustring& RuntimeAppID() const { return FRuntimeAppID; }
  void SetRuntimeAppID(const ustring& value) { FRuntimeAppID = value; }
  bool WithExternal() const { return FWithExternal; }
  void SetWithExternal(bool value) { FWithExternal = value; }
  const ustring& AppDirName() const { return FAppDirName; }
  void SetAppDirName(const ustring& value) { FAppDirName = value; }
  const ustring& AppDirPath() const { return FAppDirPath; }
  void SetAppDirPath(const ustring& value) { FAppDirPath = value; }
  bool AllowDebug() const { return FAllowDebug; }
  void SetAllowDebug(bool value) { FAllowDebug = value; }
  bool AllowContextMenu() const { return FAllowContextMenu; }
  void SetAllowContextMenu(bool value) { FAllowContextMenu = value; }
  const ustring& StartPageURL() const { return FStartPageURL; }
  void SetStartPageURL(const ustring& value) { FStartPageURL = value; }
  // Raised once when the browser could not be created or its process
  // failed, with a text for the user that names the error.
  using TBrowserFailedEvent = std::function<void(const ustring& text)>;
  void SetOnBrowserFailed(TBrowserFailedEvent handler) { FOnBrowserFailed = std::move(handler); }
  // Where the page's messages go after the form has seen them (the bridge):
  // the form keeps the browser's own message event, so nothing attached
  // later replaces what the form does with a message.
  using TWebMessageEvent = std::function<void(TPageMessage message)>;
  void SetOnWebMessage(TWebMessageEvent handler) { FOnWebMessage = std::move(handler); }
  // The page's title changed; the page asked to close its window. For the
  // window that holds the form.
  void SetOnTitleChanged(std::function<void(const ustring& title)> handler) { FOnTitleChanged = std::move(handler); }
  void SetOnCloseRequested(std::function<void()> handler) { FOnCloseRequested = std::move(handler); }
  // One of the app's own documents finished loading (not an error page).
  void SetOnAppPageShown(std::function<void()> handler) { FOnAppPageShown = std::move(handler); }
  // Posts JSON to the page as a message (its "message" event); false when
  // no page can receive it.
  bool PostToPage(const ustring& json);
  // The address of the page shown; empty before the browser runs.
  ustring PageAddress() const;
  // Gives the keyboard focus to the page.
  void FocusPage();
  // True while a page can answer: the browser was created and has not failed.
  bool BrowserRunning() const;
  // True while the browser shows its error page for a navigation that failed.
  bool ShowsErrorPage() const { return FShowsErrorPage; }
  // True while the page shown can agree to close the window: the browser
  // runs and shows one of the application's own pages, not an error page
  // (another page has no bridge, so it could never agree).
  bool PageCanAgreeToClose();
  // A close attempt: true when the window may close now. Without a page
  // that can agree it may at once; otherwise the page is asked
  // ("vtl.events.onCloseQuery();") and the window closes once the page
  // agreed (AgreeToClose), at the next attempt.
  bool CloseQuery();
  void AgreeToClose() { FCanClose = true; }
  // While a development build's dev server is away the engine shows its
  // error page: the page shown (when it is the dev server's) or the dev
  // server's start address is tried again.
  void RetryDevServer(const ustring& devUrl);
  // Whether the top-level document was loaded from one of the app's own
  // addresses (TAppOrigins::IsAppDocument), judged as it loaded: a page may
  // change its address later (history.pushState). True until the first
  // document loads.
  bool ShowsAppDocument() const { return FDocumentIsApps; }
  // The pages that are granted permissions (by default file:/// pages only).
  void SetAppOrigins(TAppOrigins value) { FAppOrigins = std::move(value); }
  // Addresses the program answers itself, asked before the app's files.
  void SetServiceHandler(TServiceRequestHandler handler) { FServiceHandler = std::move(handler); }
  // The app's pages live at https://app.localhost/ and are served there.
  void SetSecureOrigin(bool value) { FSecureOrigin = value; }
  // What the resource server answers from, as it stands now.
  TResourceServerInputs ResourceInputs() const;
  bool HandleRequests() const { return FHandleRequests; }
  void SetHandleRequests(bool value) { FHandleRequests = value; }
  IBrowserEngine& Engine() const { return *FEngine; }
  // Gives the keyboard focus to the control this form is placed on.
  virtual void FocusParent() = 0;

  // The script registered for every document, as AddPageScripts builds it.
  ustring ComposePageScripts() const;

  // The arguments of a new window's process: the identifier and the address.
  static std::vector<ustring> NewWindowArguments(const ustring& appId, const ustring& uri) { return {appId, uri}; }
  // The same arguments as one command line, each quoted so that it stays one argument.
  static ustring NewWindowParameters(const std::vector<ustring>& args);
  static constexpr size_t kMaxChildInstances = 8;

 protected:
  // --- Window-side hooks ---
  virtual void HideProgressBar() = 0;
  virtual void FocusParentOfParent() = 0;
  virtual ustring OwnExecutablePath() const = 0;
  // Starts a child instance for a new window; one the user did not ask for
  // ends with this window. Throws when it cannot be started.
  virtual void StartProcess(const ustring& exePath, const std::vector<ustring>& args, bool userInitiated) = 0;
  // How many child instances started here still run.
  virtual size_t RunningChildInstances() const = 0;
  // Text of the page-side API script resource.
  virtual ustring ExternalScriptText() const = 0;
  // Runs `work` on the UI thread after the current browser event returned.
  virtual void PostToUiThread(std::function<void()> work) = 0;
  virtual TRecoveryBudget::Clock::time_point Now() const { return TRecoveryBudget::Clock::now(); }
  // Frees the engine while the derived class's window still exists.
  void DestroyBrowser() { FEngine.reset(); }

 private:
  // Adds the page scripts; `then` runs once they are in effect (or could
  // not be added).
  void AddPageScripts(std::function<void()> then);
  void Recover(TRecoveryBudget& budget, int code, std::function<void()> recover);
  void Created(bool ready, const ustring& failure);
  std::optional<TResourceAnswer> AnswerRequest(const TEngineRequest& request);
  void MessageReceived(TPageMessage message);
  bool NewWindowRequested(const ustring& uri, bool userInitiated);
  void ProcessFailed(TProcessFailure failure, int code);

  TZipArchive* FExeZip = nullptr;
  bool FIsRuntime = false;
  ustring FRuntimeAppID;
  bool FWithExternal = false;
  ustring FAppDirName;
  ustring FAppDirPath;
  bool FAllowDebug = false;
  bool FAllowContextMenu = false;
  ustring FStartPageURL;
  TAppOrigins FAppOrigins;
  bool FShowsErrorPage = false;
  bool FDocumentIsApps = true;
  bool FCanClose = false;
  TBrowserFailedEvent FOnBrowserFailed;
  TWebMessageEvent FOnWebMessage;
  std::function<void(const ustring&)> FOnTitleChanged;
  std::function<void()> FOnCloseRequested;
  std::function<void()> FOnAppPageShown;
  bool FBrowserFailed = false;
  void ReportBrowserFailure(const ustring& text);
  bool FHandleRequests = false;
  bool FSecureOrigin = false;
  // Three recoveries a minute: a browser that keeps failing is given up.
  TRecoveryBudget FBrowserRecoveries{3, std::chrono::minutes(1)};
  TRecoveryBudget FPageRecoveries{3, std::chrono::minutes(1)};
  // New windows: a few a second, and a bounded number at once, so no page
  // can flood the machine with programs.
  TRecoveryBudget FNewWindows{3, std::chrono::seconds(1)};
  // Looked up per request, rebuilt only when the system's registrations change.
  std::unique_ptr<TMimeTypeCache> FContentTypes = std::make_unique<TMimeTypeCache>();
  TServiceRequestHandler FServiceHandler;
  std::unique_ptr<IBrowserEngine> FEngine;
  // Work posted for later checks that the form still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The message the design-mode click listener posts.
inline constexpr char16_t kBrowserClickedMessage[] = u"vtl-webbrowser-clicked";
// What the page is asked at every close attempt.
inline constexpr char16_t kCloseQueryScript[] = u"vtl.events.onCloseQuery();";

}  // namespace vantrel
