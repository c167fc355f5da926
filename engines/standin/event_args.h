#pragma once
// Event-argument objects. Like every WebView2 object they belong to their
// thread; an argument that the host may answer later offers a deferral.
#include "engines/standin/http_objects.h"

namespace vantrel::standin {

// A read-only property: the guard, then the value.
#define STANDIN_GETTER(Method, Type, Value)              \
  HRESULT STDMETHODCALLTYPE Method(Type* out) override { \
    STANDIN_GUARD(#Method);                              \
    return PutValue<Type>(out, Value);                   \
  }
#define STANDIN_STRING_GETTER(Method, Value)               \
  HRESULT STDMETHODCALLTYPE Method(LPWSTR* out) override { \
    STANDIN_GUARD(#Method);                                \
    return PutString(out, Value);                          \
  }
// The BOOL is stored as given; the accessors below compare with FALSE, so any nonzero value counts
// as true.
#define STANDIN_FLAG_SETTER(Method, Field)                \
  HRESULT STDMETHODCALLTYPE Method(BOOL value) override { \
    STANDIN_GUARD(#Method);                               \
    Field = value;                                        \
    return S_OK;                                          \
  }

// Arguments whose event waits for the host's deferrals to complete.
template <typename Interface>
class DeferrableArgs : public StandInObject<Interface> {
 public:
  using StandInObject<Interface>::StandInObject;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (const HRESULT refused = this->Guard("GetDeferral"); FAILED(refused)) return refused;
    if (!deferral) return E_POINTER;
    // Each deferral raises the open count. The deferral's callback holds self, so the arguments
    // live until every deferral is completed.
    ++open_;
    auto self = ComPtr<DeferrableArgs>::Share(this);
    *deferral = new Deferral(this->homePtr(), [self] { self->Completed(); });
    return S_OK;
  }
  // `then` runs once the handlers returned and every deferral completed.
  void WhenSettled(std::function<void()> then) {
    then_ = std::move(then);
    // With no deferral open, the callback runs right away; otherwise Completed runs it when the
    // count reaches 0.
    if (open_ == 0) Finish();
  }

 private:
  void Completed() {
    // If a deferral is taken and completed inside a handler, the count goes 1→0 with no callback
    // yet, so nothing runs; WhenSettled later finds 0 and runs the callback at once.
    if (--open_ == 0 && then_) Finish();
  }
  void Finish() {
    // The callback is moved out and cleared before it is called, so it cannot run twice, even if
    // it calls WhenSettled again.
    auto then = std::move(then_);
    then_ = nullptr;
    then();
  }
  int open_ = 0;
  std::function<void()> then_;
};

class NavigationStartingArgs final : public StandInObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::shared_ptr<HomeThread> home, ustring uri, UINT64 id)
      : StandInObject(std::move(home)), uri_(std::move(uri)), id_(id) {}
  // The URI and id come from the constructor. IsUserInitiated is always TRUE and IsRedirected
  // always FALSE.
  STANDIN_STRING_GETTER(get_Uri, uri_)
  STANDIN_GETTER(get_IsUserInitiated, BOOL, TRUE)
  STANDIN_GETTER(get_IsRedirected, BOOL, FALSE)
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
    STANDIN_GUARD("get_RequestHeaders");
    if (!headers) return E_POINTER;
    *headers = new RequestHeaders(homePtr());
    return S_OK;
  }
  STANDIN_GETTER(get_Cancel, BOOL, cancel_)
  STANDIN_FLAG_SETTER(put_Cancel, cancel_)
  STANDIN_GETTER(get_NavigationId, UINT64, id_)
  bool Cancelled() const { return cancel_ != FALSE; }

 private:
  ustring uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

class NavigationCompletedArgs final : public StandInObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(std::shared_ptr<HomeThread> home, bool success, UINT64 id,
                          COREWEBVIEW2_WEB_ERROR_STATUS status)
      : StandInObject(std::move(home)), success_(success), id_(id), status_(status) {}
  // The success flag was converted from bool to BOOL in the constructor.
  STANDIN_GETTER(get_IsSuccess, BOOL, success_)
  STANDIN_GETTER(get_WebErrorStatus, COREWEBVIEW2_WEB_ERROR_STATUS, status_)
  STANDIN_GETTER(get_NavigationId, UINT64, id_)

 private:
  BOOL success_;
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

class SourceChangedArgs final : public StandInObject<ICoreWebView2SourceChangedEventArgs> {
 public:
  using StandInObject::StandInObject;
  // Every source change reports a new document.
  STANDIN_GETTER(get_IsNewDocument, BOOL, TRUE)
};

class ContentLoadingArgs final : public StandInObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs(std::shared_ptr<HomeThread> home, bool errorPage, UINT64 id)
      : StandInObject(std::move(home)), errorPage_(errorPage), id_(id) {}
  STANDIN_GETTER(get_IsErrorPage, BOOL, errorPage_)
  STANDIN_GETTER(get_NavigationId, UINT64, id_)

 private:
  BOOL errorPage_;
  UINT64 id_;
};

// A file a page posted along with a message, as WebView2 gives it to the host.
class PostedFile final : public StandInObject<ICoreWebView2File> {
 public:
  PostedFile(std::shared_ptr<HomeThread> home, ustring path) : StandInObject(std::move(home)), path_(std::move(path)) {}
  STANDIN_STRING_GETTER(get_Path, path_)

 private:
  ustring path_;
};

// The objects posted with a message; an entry may be null.
class PostedObjects final : public StandInObject<ICoreWebView2ObjectCollectionView> {
 public:
  // A missing path becomes a null entry, so indices still match the posted order.
  PostedObjects(std::shared_ptr<HomeThread> home, const std::vector<std::optional<ustring>>& paths)
      : StandInObject(home) {
    for (const auto& path : paths) {
      // The cast picks the ICoreWebView2File base as the IUnknown that is stored.
      objects_.push_back(path ? ComPtr<IUnknown>::Attach(static_cast<ICoreWebView2File*>(new PostedFile(home, *path)))
                              : ComPtr<IUnknown>());
    }
  }
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
    STANDIN_GUARD("get_Count");
    if (!value) return E_POINTER;
    *value = static_cast<UINT32>(objects_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    STANDIN_GUARD("GetValueAtIndex");
    if (!value) return E_POINTER;
    *value = nullptr;
    // Valid indices are 0..count-1; an index equal to the count gives E_INVALIDARG.
    if (index >= objects_.size()) return E_INVALIDARG;
    // A null entry returns S_OK with the out value left null.
    if (objects_[index]) *value = ComPtr<IUnknown>(objects_[index]).Detach();
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> objects_;
};

class WebMessageArgs final : public StandInObject<ICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  WebMessageArgs(std::shared_ptr<HomeThread> home, ustring source, ustring json, bool isString, ustring text,
                 std::vector<std::optional<ustring>> files)
      : StandInObject(std::move(home)),
        source_(std::move(source)),
        json_(std::move(json)),
        isString_(isString),
        text_(std::move(text)),
        files_(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Only the newer interface is listed as a base, so the older interface's IID is answered here
    // with this same object, AddRef'd for the caller.
    if (object && riid == IidOf<ICoreWebView2WebMessageReceivedEventArgs>()) {
      *object = static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(this);
      AddRef();
      return S_OK;
    }
    return StandInObject::QueryInterface(riid, object);
  }
  STANDIN_STRING_GETTER(get_Source, source_)
  STANDIN_STRING_GETTER(get_WebMessageAsJson, json_)
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    STANDIN_GUARD("TryGetWebMessageAsString");
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!isString_) return E_INVALIDARG;  // as WebView2 does for non-string messages
    *text = MakeCoTaskString(text_);
    return S_OK;
  }
  // Null when the page posted no objects, as with postMessage.
  HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) override {
    STANDIN_GUARD("get_AdditionalObjects");
    if (!value) return E_POINTER;
    *value = files_.empty() ? nullptr : new PostedObjects(homePtr(), files_);
    return S_OK;
  }

 private:
  ustring source_, json_;
  bool isString_;
  ustring text_;
  std::vector<std::optional<ustring>> files_;
};

class ResourceRequestedArgs final : public DeferrableArgs<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(std::shared_ptr<HomeThread> home, const ustring& uri)
      : DeferrableArgs(home), request_(ComPtr<Request>::Attach(new Request(home, uri))) {}
  // Lets the raiser reach the request without going through COM.
  Request& TheRequest() { return *request_.Get(); }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    STANDIN_GUARD("get_Request");
    if (!request) return E_POINTER;
    *request = ComPtr<Request>(request_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    STANDIN_GUARD("get_Response");
    if (!response) return E_POINTER;
    *response = ComPtr<ICoreWebView2WebResourceResponse>(response_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    STANDIN_GUARD("put_Response");
    // Share adds a reference to the new response; putting null clears it.
    response_ = ComPtr<ICoreWebView2WebResourceResponse>::Share(response);
    return S_OK;
  }
  // Every request reports the document context.
  STANDIN_GETTER(get_ResourceContext, COREWEBVIEW2_WEB_RESOURCE_CONTEXT, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT)
  ICoreWebView2WebResourceResponse* TheResponse() const { return response_.Get(); }

 private:
  ComPtr<Request> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class NewWindowArgs final : public DeferrableArgs<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::shared_ptr<HomeThread> home, ustring uri, bool userInitiated)
      : DeferrableArgs(std::move(home)), uri_(std::move(uri)), userInitiated_(userInitiated) {}
  STANDIN_STRING_GETTER(get_Uri, uri_)
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    // The window the host offers is accepted and dropped; get_NewWindow always returns null.
    STANDIN_GUARD("put_NewWindow");
    return S_OK;
  }
  STANDIN_GETTER(get_NewWindow, ICoreWebView2*, nullptr)
  STANDIN_FLAG_SETTER(put_Handled, handled_)
  STANDIN_GETTER(get_Handled, BOOL, handled_)
  STANDIN_GETTER(get_IsUserInitiated, BOOL, userInitiated_ ? TRUE : FALSE)
  STANDIN_GETTER(get_WindowFeatures, ICoreWebView2WindowFeatures*, nullptr)
  bool Handled() const { return handled_ != FALSE; }

 private:
  ustring uri_;
  bool userInitiated_;
  BOOL handled_ = FALSE;
};

class PermissionArgs final : public DeferrableArgs<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionArgs(std::shared_ptr<HomeThread> home, COREWEBVIEW2_PERMISSION_KIND kind, ustring uri)
      : DeferrableArgs(std::move(home)), kind_(kind), uri_(std::move(uri)) {}
  STANDIN_STRING_GETTER(get_Uri, uri_)
  STANDIN_GETTER(get_PermissionKind, COREWEBVIEW2_PERMISSION_KIND, kind_)
  STANDIN_GETTER(get_IsUserInitiated, BOOL, TRUE)
  STANDIN_GETTER(get_State, COREWEBVIEW2_PERMISSION_STATE, state_)
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    STANDIN_GUARD("put_State");
    state_ = state;
    return S_OK;
  }
  COREWEBVIEW2_PERMISSION_STATE State() const { return state_; }

 private:
  COREWEBVIEW2_PERMISSION_KIND kind_;
  ustring uri_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class ProcessFailedArgs final : public StandInObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  ProcessFailedArgs(std::shared_ptr<HomeThread> home, COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : StandInObject(std::move(home)), kind_(kind) {}
  STANDIN_GETTER(get_ProcessFailedKind, COREWEBVIEW2_PROCESS_FAILED_KIND, kind_)

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class MoveFocusArgs final : public StandInObject<ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  MoveFocusArgs(std::shared_ptr<HomeThread> home, COREWEBVIEW2_MOVE_FOCUS_REASON reason)
      : StandInObject(std::move(home)), reason_(reason) {}
  STANDIN_GETTER(get_Reason, COREWEBVIEW2_MOVE_FOCUS_REASON, reason_)
  STANDIN_GETTER(get_Handled, BOOL, handled_)
  STANDIN_FLAG_SETTER(put_Handled, handled_)

 private:
  COREWEBVIEW2_MOVE_FOCUS_REASON reason_;
  BOOL handled_ = FALSE;
};

class AcceleratorKeyArgs final : public StandInObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyArgs(std::shared_ptr<HomeThread> home, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lParam)
      : StandInObject(std::move(home)), kind_(kind), key_(key), lParam_(lParam) {}
  STANDIN_GETTER(get_KeyEventKind, COREWEBVIEW2_KEY_EVENT_KIND, kind_)
  STANDIN_GETTER(get_VirtualKey, UINT, key_)
  STANDIN_GETTER(get_KeyEventLParam, INT, lParam_)
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    STANDIN_GUARD("get_PhysicalKeyStatus");
    if (!status) return E_POINTER;
    *status = {};
    return S_OK;
  }
  STANDIN_GETTER(get_Handled, BOOL, handled_)
  STANDIN_FLAG_SETTER(put_Handled, handled_)
  bool Handled() const { return handled_ != FALSE; }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  INT lParam_;
  BOOL handled_ = FALSE;
};

class DevToolsEventArgs final : public StandInObject<ICoreWebView2DevToolsProtocolEventReceivedEventArgs> {
 public:
  DevToolsEventArgs(std::shared_ptr<HomeThread> home, ustring json)
      : StandInObject(std::move(home)), json_(std::move(json)) {}
  STANDIN_STRING_GETTER(get_ParameterObjectAsJson, json_)

 private:
  ustring json_;
};

}  // namespace vantrel::standin
