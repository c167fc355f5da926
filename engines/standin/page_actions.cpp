/*
 * Forwards each page action to the session's current web view or controller, and does nothing when
 * there is none, so steps and tests may run before a browser exists. Web messages are raised with
 * the shown document's address as their source. Controller events get a fresh arguments object per
 * raise, and Registrations reports handler counts by event name.
 */
#include "engines/standin/page_actions.h"

#include "engines/standin/browser_objects.h"

namespace vantrel::standin {

namespace {
ustring PageSource(WebView& web) {
  LPWSTR source = nullptr;
  web.get_Source(&source);
  const ustring address = TakeCoTaskString(source);
  // The address comes from get_Source as a CoTask string; only about:blank is replaced, and every
  // other address is passed on as it is.
  return address == u"about:blank" ? ustring(u"file:///") : address;
}
}  // namespace

bool PageActions::HasBrowser() const { return session_.CurrentWebView() != nullptr; }

void PageActions::Navigate(const ustring& uri, bool success) {
  if (WebView* web = session_.CurrentWebView()) web->PlayNavigation(uri, success);
}

void PageActions::RequestResource(const ustring& uri, const ustring& range) {
  if (WebView* web = session_.CurrentWebView()) web->RequestResource(uri, range);
}

void PageActions::PostMessageJson(const ustring& json) {
  if (WebView* web = session_.CurrentWebView()) web->RaiseWebMessage(PageSource(*web), json);
}

void PageActions::PostMessageWithFiles(const ustring& json, std::vector<std::optional<ustring>> files) {
  if (WebView* web = session_.CurrentWebView()) web->RaiseWebMessage(PageSource(*web), json, std::move(files));
}

void PageActions::PostMessageString(const ustring& text) {
  if (WebView* web = session_.CurrentWebView())
    web->RaiseWebMessage(PageSource(*web), Utf8ToUtf16(JsonQuoteUtf8(Utf16ToUtf8(text))));
}

void PageActions::ChangeTitle(const ustring& title) {
  if (WebView* web = session_.CurrentWebView()) web->SetTitle(title);
}

void PageActions::RequestNewWindow(const ustring& uri, bool userInitiated) {
  if (WebView* web = session_.CurrentWebView()) web->RaiseNewWindow(uri, userInitiated, {});
}

void PageActions::RequestPermission(COREWEBVIEW2_PERMISSION_KIND kind, const ustring& uri) {
  if (WebView* web = session_.CurrentWebView()) web->RaisePermission(kind, uri);
}

void PageActions::RequestClose() {
  if (WebView* web = session_.CurrentWebView()) web->RaiseCloseRequested();
}

void PageActions::FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (WebView* web = session_.CurrentWebView()) web->RaiseProcessFailed(kind);
}

void PageActions::SetFullScreen(bool fullScreen) {
  if (WebView* web = session_.CurrentWebView()) web->SetFullScreen(fullScreen);
}

void PageActions::GotFocus() {
  if (Controller* c = session_.CurrentController())
    c->GotFocus.Raise(c->home(), static_cast<ICoreWebView2Controller*>(c), static_cast<IUnknown*>(nullptr));
}

void PageActions::LostFocus() {
  if (Controller* c = session_.CurrentController())
    c->LostFocus.Raise(c->home(), static_cast<ICoreWebView2Controller*>(c), static_cast<IUnknown*>(nullptr));
}

void PageActions::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  Controller* c = session_.CurrentController();
  if (!c) return;
  // The arguments object is made for this raise alone and held by args through Attach while the
  // handlers run.
  auto args = ComPtr<MoveFocusArgs>::Attach(new MoveFocusArgs(c->homePtr(), reason));
  c->MoveFocusRequested.Raise(c->home(), static_cast<ICoreWebView2Controller*>(c), args.Get());
}

bool PageActions::AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam) {
  Controller* c = session_.CurrentController();
  if (!c) return false;
  auto args = ComPtr<AcceleratorKeyArgs>::Attach(new AcceleratorKeyArgs(c->homePtr(), kind, virtualKey, lParam));
  c->AcceleratorKeyPressed.Raise(c->home(), static_cast<ICoreWebView2Controller*>(c), args.Get());
  // Read after Raise returns, so it reflects whatever the handlers set.
  const bool handled = args->Handled();
  // Key downs only: what a test asks is whether the host took a key.
  if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN || kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
    session_.Record("{\"event\":\"AcceleratorKeyPressed\",\"virtualKey\":" + std::to_string(virtualKey) +
                    ",\"handled\":" + (handled ? "true" : "false") + "}");
  return handled;
}

void PageActions::DevToolsEvent(const ustring& name, const ustring& parameterJson) {
  WebView* web = session_.CurrentWebView();
  if (!web) return;
  ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  web->GetDevToolsProtocolEventReceiver(ToWide(name), receiver.Put());
  auto args = ComPtr<DevToolsEventArgs>::Attach(new DevToolsEventArgs(web->homePtr(), parameterJson));
  static_cast<DevToolsReceiver*>(receiver.Get())
      ->DevToolsProtocolEventReceived.Raise(web->home(), static_cast<ICoreWebView2*>(web), args.Get());
}

int PageActions::Registrations(const std::string& eventName) const {
  Controller* c = session_.CurrentController();
  if (!c) return 0;
  // The web view is taken from the controller rather than from CurrentWebView, so browser and
  // controller counts come from one pair.
  WebView* w = c->TheWebView();
  // A "DevTools:" prefix, 9 characters long, asks about the rest of the name: "DevTools:Network.x"
  // counts handlers for "Network.x".
  if (eventName.rfind("DevTools:", 0) == 0) return w->DevToolsRegistrations(Utf8ToUtf16(eventName.substr(9)));
// Each expansion compares the name with one event member's spelling and returns that member's
// Count; a name matching none falls through to -1.
#define STANDIN_COUNT(owner, Name) \
  if (eventName == #Name) return owner->Name.Count();
  STANDIN_COUNT(w, NavigationStarting)
  STANDIN_COUNT(w, NavigationCompleted)
  STANDIN_COUNT(w, SourceChanged)
  STANDIN_COUNT(w, HistoryChanged)
  STANDIN_COUNT(w, ContentLoading)
  STANDIN_COUNT(w, DocumentTitleChanged)
  STANDIN_COUNT(w, NewWindowRequested)
  STANDIN_COUNT(w, FrameNavigationStarting)
  STANDIN_COUNT(w, FrameNavigationCompleted)
  STANDIN_COUNT(w, WebResourceRequested)
  STANDIN_COUNT(w, ScriptDialogOpening)
  STANDIN_COUNT(w, PermissionRequested)
  STANDIN_COUNT(w, ProcessFailed)
  STANDIN_COUNT(w, WebMessageReceived)
  STANDIN_COUNT(w, ContainsFullScreenElementChanged)
  STANDIN_COUNT(w, WindowCloseRequested)
  STANDIN_COUNT(c, ZoomFactorChanged)
  STANDIN_COUNT(c, MoveFocusRequested)
  STANDIN_COUNT(c, AcceleratorKeyPressed)
  STANDIN_COUNT(c, GotFocus)
  STANDIN_COUNT(c, LostFocus)
#undef STANDIN_COUNT
  return -1;
}

std::vector<ustring> PageActions::DocumentScripts() const {
  WebView* web = session_.CurrentWebView();
  return web ? web->Scripts() : std::vector<ustring>{};
}

}  // namespace vantrel::standin
