/*
 * Implements the WebView2 COM interfaces for an environment, a controller, a web view, its
 * settings and a DevTools event receiver, on top of a PageEngine, with every object built on
 * StandInObject and tied to a HomeThread. The Environment makes Controllers from its EngineMaker;
 * each Controller holds one WebView, which holds the Settings and DevTools receivers. Calls from
 * the host arrive through the COM methods, and the Controller's Close ends them: later calls are
 * refused through Guard. What the page does travels the other way, through the Raise methods and
 * PlayNavigation, to the host's handlers on the home thread.
 */
#pragma once
// Environment, controller, web view and settings of the stand-in.
#include <map>
#include <memory>
#include <optional>

#include "engines/standin/event_args.h"
#include "engines/standin/json_text.h"
#include "engines/standin/page_engine.h"

namespace vantrel::standin {

// Defines a BOOL setting: a getter and a setter, each checked first by STANDIN_GUARD, and a field
// Name##_ that starts TRUE. Each put records JSON such as
// {"call":"settings.put","name":"IsScriptEnabled","value":...}. The macro ends in a private
// section, so a member declared after it needs its own access label.
#define STANDIN_SETTING(Name)                                                                              \
 public:                                                                                                   \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {                                             \
    STANDIN_GUARD("get_" #Name);                                                                           \
    return PutValue<BOOL>(value, Name##_);                                                                 \
  }                                                                                                        \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                                              \
    STANDIN_GUARD("put_" #Name);                                                                           \
    Name##_ = value;                                                                                       \
    session().Record("{\"call\":\"settings.put\",\"name\":\"" #Name "\",\"value\":" + JBool(value) + "}"); \
    return S_OK;                                                                                           \
  }                                                                                                        \
                                                                                                           \
 private:                                                                                                  \
  BOOL Name##_ = TRUE;

// Nine settings, all TRUE until the host puts them.
class Settings final : public StandInObject<ICoreWebView2Settings> {
 public:
  using StandInObject::StandInObject;
  // Each line expands to get_X and put_X plus a private X_ field.
  STANDIN_SETTING(IsScriptEnabled)
  STANDIN_SETTING(IsWebMessageEnabled)
  STANDIN_SETTING(AreDefaultScriptDialogsEnabled)
  STANDIN_SETTING(IsStatusBarEnabled)
  STANDIN_SETTING(AreDevToolsEnabled)
  STANDIN_SETTING(AreDefaultContextMenusEnabled)
  STANDIN_SETTING(AreHostObjectsAllowed)
  STANDIN_SETTING(IsZoomControlEnabled)
  STANDIN_SETTING(IsBuiltInErrorPageEnabled)
};

// Only holds the DevToolsProtocolEventReceived registration; nothing else of the protocol is
// modelled here.
class DevToolsReceiver final : public StandInObject<ICoreWebView2DevToolsProtocolEventReceiver> {
 public:
  using StandInObject::StandInObject;
  STANDIN_EVENT(DevToolsProtocolEventReceived, ICoreWebView2DevToolsProtocolEventReceivedEventHandler)
};

class Controller;

// One method per reserved slot of the interface, each answering E_NOTIMPL.
#define STANDIN_RESERVED_SLOT(n) \
  HRESULT STDMETHODCALLTYPE ReservedSlot##n() override { return E_NOTIMPL; }

// Implements ICoreWebView2_22 over the shared PageEngine; the host calls it, and the engine
// reports what the page did through the Raise methods.
class WebView final : public StandInObject<ICoreWebView2_22> {
 public:
  WebView(std::shared_ptr<HomeThread> home, std::shared_ptr<PageEngine> engine);
  ~WebView() override;

  // ICoreWebView2 always; ICoreWebView2_22 when the configuration offers it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  // Expands STANDIN_RESERVED_SLOT once for each slot that VANTREL_FOR_EACH_RESERVED_SLOT lists.
  VANTREL_FOR_EACH_RESERVED_SLOT(STANDIN_RESERVED_SLOT)
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format, IStream* stream,
                                           ICoreWebView2CapturePreviewCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  // Posted messages go to the page; messages from the page come back through WebMessageReceived
  // and RaiseWebMessage.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GoBack() override;
  HRESULT STDMETHODCALLTYPE GoForward() override;
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
  // These three calls are declared through STANDIN_NOT_IMPLEMENTED instead of being given a body.
  STANDIN_NOT_IMPLEMENTED(AddHostObjectToScript(LPCWSTR, VARIANT*))
  STANDIN_NOT_IMPLEMENTED(RemoveHostObjectFromScript(LPCWSTR))
  STANDIN_NOT_IMPLEMENTED(OpenDevToolsWindow())
  STANDIN_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override;
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

  PageEngine& Engine() const { return *engine_; }

  // --- What the page did, raised to the host's handlers (home thread) ---
  bool RaiseNavigationStarting(const ustring& uri);  // false: the host cancelled it
  // Like the other Raise methods, it runs on the home thread and calls the handlers the host
  // registered.
  void RaiseSourceChanged(const ustring& uri);
  void RaiseContentLoading(bool errorPage);
  void RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
  // A request as the page makes it; `done` gets the host's answer, its body
  // read on another thread as WebView2 reads it.
  struct HostAnswer {
    // Stays false unless the host gave an answer; the other fields have meaning only when it is
    // true.
    bool answered = false;
    int status = 0;
    ustring reason;
    HeaderList headers;
    // Raw bytes of the response body.
    std::string body;
  };
  // `body`: the request's content (a POST's), none when empty.
  void RaiseResourceRequested(const ustring& uri, const ustring& method, const HeaderList& headers,
                              std::function<void(const HostAnswer&)> done, std::string body = {});
  // `files`: the paths of File objects posted with the message (null for an
  // object that is no file); none for a plain postMessage.
  void RaiseWebMessage(const ustring& source, const ustring& json, std::vector<std::optional<ustring>> files = {});
  // `done` learns whether the host handled the new window.
  void RaiseNewWindow(const ustring& uri, bool userInitiated, std::function<void(bool)> done);
  // Raised for the permission kind and the page's URI.
  void RaisePermission(COREWEBVIEW2_PERMISSION_KIND kind, const ustring& uri);
  void RaiseCloseRequested();
  void RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void SetTitle(const ustring& title);
  void SetFullScreen(bool value);
  // A new document begins: recorded with the number of document-creation
  // scripts in effect for it.
  void DocumentCreated(const ustring& uri);

  // A navigation as the page makes it (the scripted page, scenario steps):
  // starting, source, loading, the document's own request, title, completed;
  // `then` runs at its end.
  void PlayNavigation(const ustring& uri, bool success, std::function<void()> then = {});
  // A request with a Range header when `range` is not empty.
  void RequestResource(const ustring& uri, const ustring& range = {}, std::function<void()> then = {});

  // Takes the event name the host used when it asked for a receiver.
  int DevToolsRegistrations(const ustring& name);
  // Scripts the host added (whether in effect yet or not), and how many are in effect.
  const std::vector<ustring>& Scripts() const { return scripts_; }
  // The count of host scripts in effect; Scripts() lists all of them, in effect or not.
  int ScriptsInEffect() const { return scriptsInEffect_; }
  void Close();
  bool Closed() const { return closed_; }
  // A call after the controller's Close: refused and recorded.
  HRESULT Guard(const char* method) const;

 private:
  bool FilterMatches(const ustring& uri) const;
  // Delivers a completion to the host on the home thread, later.
  template <typename Invoke>
  void Complete(const char* what, Invoke invoke, unsigned delayMs = 0);

  ComPtr<Settings> settings_;
  std::map<ustring, ComPtr<DevToolsReceiver>> receivers_;
  // Each pair is a URI and a resource context, the same arguments that
  // AddWebResourceRequestedFilter takes.
  std::vector<std::pair<ustring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
  std::shared_ptr<PageEngine> engine_;
  // get_Source reports about:blank until a navigation changes it.
  ustring source_ = u"about:blank";
  ustring title_;
  BOOL fullScreen_ = FALSE;
  // Starts at 0, before any navigation.
  UINT64 navigationId_ = 0;
  int history_ = 0;
  int scriptIds_ = 0;
  std::vector<ustring> scripts_;
  int scriptsInEffect_ = 0;
  // Once true, Guard refuses calls.
  bool closed_ = false;
};

// Holds the WebView it made and answers for its visibility, bounds, zoom and parent window.
class Controller final : public StandInObject<ICoreWebView2Controller> {
 public:
  Controller(std::shared_ptr<HomeThread> home, std::shared_ptr<PageEngine> engine, HWND parent);
  ~Controller() override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;

  // A raw pointer into webView_, valid only as long as this controller holds that reference.
  WebView* TheWebView() const { return webView_.Get(); }
  HWND Parent() const { return parent_; }
  const RECT& Bounds() const { return bounds_; }
  bool Visible() const { return visible_ != FALSE; }
  // Forwards to the web view, so the controller and its web view share one closed state.
  HRESULT Guard(const char* method) const { return webView_->Guard(method); }

 private:
  void PlaceEngine();

  ComPtr<WebView> webView_;
  // Starts visible, with an empty rectangle for bounds and a zoom of 1.0.
  BOOL visible_ = TRUE;
  RECT bounds_{};
  double zoom_ = 1.0;
  HWND parent_ = nullptr;
};

// Makes the controllers and answers for the browser version and for building resource responses.
class Environment final : public StandInObject<ICoreWebView2Environment> {
 public:
  // The version is kept as UTF-8 text for get_BrowserVersionString.
  Environment(std::shared_ptr<HomeThread> home, EngineMaker engines, std::string version);
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  STANDIN_EVENT(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  // Each controller created here gets its PageEngine from this maker.
  EngineMaker engines_;
  std::string version_;
};

}  // namespace vantrel::standin
