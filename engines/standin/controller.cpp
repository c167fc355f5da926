#include "engines/standin/browser_objects.h"

namespace vantrel::standin {

namespace {
// Writes the rectangle as [left,top,right,bottom], so {0,0,800,600} gives "[0,0,800,600]".
std::string RectJson(const RECT& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "]";
}
}  // namespace

// Attach takes the reference from new, so the controller holds the only initial reference to its
// WebView.
Controller::Controller(std::shared_ptr<HomeThread> home, std::shared_ptr<PageEngine> engine, HWND parent)
    : StandInObject(home), webView_(ComPtr<WebView>::Attach(new WebView(home, std::move(engine)))), parent_(parent) {
  session().SetCurrentController(this);
}

Controller::~Controller() {
  // The pointer is cleared only if it still names this controller, so a newer controller stays
  // current when an older one goes.
  if (session().CurrentController() == this) session().SetCurrentController(nullptr);
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  STANDIN_GUARD("get_IsVisible");
  return PutValue<BOOL>(visible, visible_);
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  STANDIN_GUARD("put_IsVisible");
  visible_ = visible;
  session().Record("{\"call\":\"put_IsVisible\",\"value\":" + JBool(visible) + "}");
  // Each change of visibility moves or shows the page window at once.
  PlaceEngine();
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  STANDIN_GUARD("get_Bounds");
  return PutValue(bounds, bounds_);
}

HRESULT Controller::put_Bounds(RECT bounds) {
  STANDIN_GUARD("put_Bounds");
  bounds_ = bounds;
  session().Record("{\"call\":\"put_Bounds\",\"bounds\":" + RectJson(bounds) + "}");
  PlaceEngine();
  return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
  STANDIN_GUARD("get_ZoomFactor");
  return PutValue(zoom, zoom_);
}

HRESULT Controller::put_ZoomFactor(double zoom) {
  STANDIN_GUARD("put_ZoomFactor");
  // Zoom is stored and reported back only; the engine's view is not scaled.
  zoom_ = zoom;
  session().Record("{\"call\":\"put_ZoomFactor\",\"value\":" + std::to_string(zoom) + "}");
  // The event follows later, never inside the host's call.
  auto self = ComPtr<Controller>::Share(this);
  // Post runs this later on the home thread, and self keeps the controller alive until then. The
  // event is skipped if the web view closed in the meantime.
  home().Post([self] {
    if (self->webView_->Closed()) return;
    self->ZoomFactorChanged.Raise(self->home(), static_cast<ICoreWebView2Controller*>(self.Get()),
                                  static_cast<IUnknown*>(nullptr));
  });
  return S_OK;
}

// Unlike the two setters, this neither records the call nor raises ZoomFactorChanged.
HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  STANDIN_GUARD("SetBoundsAndZoomFactor");
  bounds_ = bounds;
  zoom_ = zoom;
  PlaceEngine();
  return S_OK;
}

// Place creates, moves, shows or hides the page window. A missing parent makes it do nothing.
void Controller::PlaceEngine() { webView_->Engine().Place(parent_, bounds_, visible_ != FALSE); }

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  STANDIN_GUARD("MoveFocus");
  session().Record("{\"call\":\"MoveFocus\",\"reason\":" + std::to_string(reason) + "}");
  // Every reason is recorded, and every reason has the same effect: focus goes to the page window.
  webView_->Engine().Focus();
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  STANDIN_GUARD("get_ParentWindow");
  return PutValue(parent, parent_);
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  STANDIN_GUARD("put_ParentWindow");
  // A new parent makes Place destroy the page window and create it again under that parent.
  parent_ = parent;
  PlaceEngine();
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  STANDIN_GUARD("NotifyParentWindowPositionChanged");
  session().Record("{\"call\":\"NotifyParentWindowPositionChanged\"}");
  // The call is only recorded; a child window moves with its parent anyway.
  return S_OK;
}

HRESULT Controller::Close() {
  STANDIN_GUARD("Close");
  session().Record("{\"call\":\"Close\"}");
  webView_->Close();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webView) {
  STANDIN_GUARD("get_CoreWebView2");
  if (!webView) return E_POINTER;
  *webView = nullptr;
  // A configured failure is returned with the out pointer already null.
  if (FAILED(session().config().coreWebView2Result)) return session().config().coreWebView2Result;
  *webView = ComPtr<WebView>(webView_).Detach();
  return S_OK;
}

// --- Environment ---------------------------------------------------------------

Environment::Environment(std::shared_ptr<HomeThread> home, EngineMaker engines, std::string version)
    : StandInObject(std::move(home)), engines_(std::move(engines)), version_(std::move(version)) {}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  STANDIN_GUARD("CreateCoreWebView2Controller");
  // Only whether a parent was given is recorded, not the handle.
  session().Record("{\"call\":\"CreateCoreWebView2Controller\",\"parent\":" + JBool(parent != nullptr) + "}");
  // controllerCallResult fails the call itself, before the handler is checked; controllerResult,
  // read later, fails through the handler instead.
  if (FAILED(session().config().controllerCallResult)) return session().config().controllerCallResult;
  if (!handler) return E_POINTER;
  // The handler and the environment are kept referenced until the posted task has run.
  auto keep = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::Share(handler);
  auto self = ComPtr<Environment>::Share(this);
  home().Post([self, keep, parent] {
    HRESULT result = self->session().config().controllerResult;
    std::shared_ptr<PageEngine> engine;
    // A missing maker, or a maker that returns null, ends with E_FAIL passed to the handler.
    if (SUCCEEDED(result)) engine = self->engines_ ? self->engines_(self->homePtr()) : nullptr;
    if (SUCCEEDED(result) && !engine) {
      self->session().Record("{\"event\":\"engine-failed\",\"reason\":\"this environment has no page left to give\"}");
      result = E_FAIL;
    }
    if (FAILED(result)) {
      self->home().Dispatch("CreateCoreWebView2Controller completion", [&] { keep->Invoke(result, nullptr); });
      return;
    }
    // The handler receives the controller; the reference held here is dropped after Dispatch, so
    // the host must take one of its own to keep it.
    auto controller = ComPtr<Controller>::Attach(new Controller(self->homePtr(), engine, parent));
    self->home().Dispatch("CreateCoreWebView2Controller completion", [&] { keep->Invoke(S_OK, controller.Get()); });
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  STANDIN_GUARD("CreateWebResourceResponse");
  if (!response) return E_POINTER;
  *response = new Response(homePtr(), content, status, FromWide(reason), FromWide(headers));
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  STANDIN_GUARD("get_BrowserVersionString");
  // A version given at construction wins; an empty one falls back to the session's configured
  // browserVersion.
  return PutString(version, Utf8ToUtf16(version_.empty() ? session().config().browserVersion : version_));
}

}  // namespace vantrel::standin
