#include "engines/standin/browser_objects.h"

#include "platform/memory_istream.h"

namespace vantrel::standin {

namespace {
// "*" matches any run of characters.
bool GlobMatch(const ustring& pattern, const ustring& text, size_t p = 0, size_t t = 0) {
  // Matches left to right. At a '*', every remaining suffix, including the empty one, is tried
  // against the rest of the pattern. For example, "*.png" against "a.png" fails at k=0 and
  // succeeds at k=1.
  while (p < pattern.size()) {
    if (pattern[p] == u'*') {
      for (size_t k = t; k <= text.size(); ++k) {
        if (GlobMatch(pattern, text, p + 1, k)) return true;
      }
      return false;
    }
    if (t >= text.size() || pattern[p] != text[t]) return false;
    ++p, ++t;
  }
  // Without a trailing star, the text must be used up exactly, so "a" does not match "ab".
  return t == text.size();
}
}  // namespace

WebView::WebView(std::shared_ptr<HomeThread> home, std::shared_ptr<PageEngine> engine)
    : StandInObject(home),
      settings_(ComPtr<Settings>::Attach(new Settings(home))),
      engine_(std::move(engine)),
      title_(Utf8ToUtf16(home->session().config().documentTitle)) {
  // The engine holds this raw pointer until the destructor unbinds it.
  engine_->Bind(this);
}

WebView::~WebView() { engine_->Bind(nullptr); }

HRESULT WebView::Guard(const char* method) const {
  // A wrong-thread call is refused first. After that, any call made after Close is recorded as a
  // violation and answered with kInvalidState.
  if (const HRESULT refused = home().Check(method); FAILED(refused)) return refused;
  if (!closed_) return S_OK;
  session().Violation("after-close", std::string(method) + " called after the controller's Close");
  return kInvalidState;
}

template <typename Invoke>
void WebView::Complete(const char* what, Invoke invoke, unsigned delayMs) {
  // The shared reference keeps the view alive until the posted completion has run, even if the
  // host releases it meanwhile.
  auto self = ComPtr<WebView>::Share(this);
  home().Post([self, what, invoke]() mutable { self->home().Dispatch(what, invoke); }, delayMs);
}

HRESULT WebView::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IidOf<ICoreWebView2>()) {
    *object = static_cast<ICoreWebView2*>(this);
  } else if (riid == IidOf<ICoreWebView2_22>() && !session().config().offersWebView22) {
    return E_NOINTERFACE;
  } else {
    // Returns the base's answer directly, skipping the AddRef below.
    return StandInObject<ICoreWebView2_22>::QueryInterface(riid, object);
  }
  AddRef();
  return S_OK;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  STANDIN_GUARD("get_Settings");
  if (!settings) return E_POINTER;
  *settings = nullptr;
  // A configured failure leaves the out pointer null.
  if (FAILED(session().config().settingsResult)) return session().config().settingsResult;
  *settings = ComPtr<Settings>(settings_).Detach();
  return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  STANDIN_GUARD("get_Source");
  return PutString(uri, source_);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  STANDIN_GUARD("Navigate");
  const ustring target = FromWide(uri);
  // Recorded before the engine sees the URI; the navigation's events come later, from the engine.
  session().Record("{\"call\":\"Navigate\",\"uri\":" + J(target) + "}");
  engine_->Navigate(target);
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  STANDIN_GUARD("NavigateToString");
  // Only recorded: no navigation or events follow.
  session().Record("{\"call\":\"NavigateToString\",\"html\":" + J(html) + "}");
  return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  STANDIN_GUARD("AddScriptToExecuteOnDocumentCreated");
  const ustring source = FromWide(javaScript);
  // The script is remembered at once, but it is passed to the engine and counted as in effect only
  // at its completion.
  scripts_.push_back(source);
  session().Record("{\"call\":\"AddScriptToExecuteOnDocumentCreated\",\"script\":" + J(source) + "}");
  // Ids count from 1 for each view, so the first script is "script-1".
  const ustring id = u"script-" + Utf8ToUtf16(std::to_string(++scriptIds_));
  auto keep = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::Share(handler);
  auto self = ComPtr<WebView>::Share(this);
  // In effect from its completion on, as in WebView2: a document created
  // before that runs without it.
  Complete(
      "AddScriptToExecuteOnDocumentCreated completion",
      [self, keep, source, id] {
        // If the view closes before the delay elapses, the script is dropped and the handler is
        // never completed.
        if (self->closed_) return;
        self->engine_->AddScript(source);
        ++self->scriptsInEffect_;
        self->session().Record("{\"event\":\"script-in-effect\",\"id\":" + J(id) + "}");
        // A null handler is allowed; the script still takes effect.
        if (keep) keep->Invoke(S_OK, ToWide(id));
      },
      session().config().scriptCompletionDelayMs);
  return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  STANDIN_GUARD("RemoveScriptToExecuteOnDocumentCreated");
  session().Record("{\"call\":\"RemoveScriptToExecuteOnDocumentCreated\",\"id\":" + J(id) + "}");
  // Only recorded; the script stays in effect and counted.
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  STANDIN_GUARD("ExecuteScript");
  session().Record("{\"call\":\"ExecuteScript\",\"script\":" + J(javaScript) + "}");
  auto keep = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::Share(handler);
  auto self = ComPtr<WebView>::Share(this);
  // The engine may answer on any thread, and Complete posts the handler to the home thread. With a
  // null handler the answer is dropped.
  engine_->Execute(FromWide(javaScript), [self, keep](HRESULT hr, const ustring& result) {
    if (keep) self->Complete("ExecuteScript completion", [keep, hr, result] { keep->Invoke(hr, ToWide(result)); });
  });
  return S_OK;
}

HRESULT WebView::CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format, IStream* stream,
                                ICoreWebView2CapturePreviewCompletedHandler* handler) {
  STANDIN_GUARD("CapturePreview");
  if (!stream) return E_POINTER;
  session().Record("{\"call\":\"CapturePreview\",\"format\":" + std::to_string(format) + "}");
  auto target = ComPtr<IStream>::Share(stream);
  auto keep = ComPtr<ICoreWebView2CapturePreviewCompletedHandler>::Share(handler);
  auto self = ComPtr<WebView>::Share(this);
  engine_->Capture([self, target, keep](HRESULT hr, const std::string& png) {
    ULONG written = 0;
    // Bytes are written only on success, and a write failure becomes the completion's result.
    if (SUCCEEDED(hr)) hr = target->Write(png.data(), static_cast<ULONG>(png.size()), &written);
    if (keep) self->Complete("CapturePreview completion", [keep, hr] { keep->Invoke(hr); });
  });
  return S_OK;
}

HRESULT WebView::Reload() {
  STANDIN_GUARD("Reload");
  session().Record("{\"call\":\"Reload\"}");
  engine_->Reload();
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  STANDIN_GUARD("PostWebMessageAsJson");
  session().Record("{\"call\":\"PostWebMessageAsJson\",\"json\":" + J(json) + "}");
  engine_->PostJson(FromWide(json));
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
  STANDIN_GUARD("PostWebMessageAsString");
  session().Record("{\"call\":\"PostWebMessageAsString\",\"text\":" + J(text) + "}");
  engine_->PostString(FromWide(text));
  return S_OK;
}

HRESULT WebView::CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                                            ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
  STANDIN_GUARD("CallDevToolsProtocolMethod");
  // A null method or null parameters are refused before anything is recorded.
  if (!methodName || !parametersAsJson) return E_INVALIDARG;
  session().Record("{\"call\":\"CallDevToolsProtocolMethod\",\"method\":" + J(methodName) +
                   ",\"parameters\":" + J(parametersAsJson) + "}");
  auto keep = ComPtr<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>::Share(handler);
  auto self = ComPtr<WebView>::Share(this);
  engine_->CallDevTools(Utf16ToUtf8(FromWide(methodName)), Utf16ToUtf8(FromWide(parametersAsJson)),
                        [self, keep](HRESULT hr, const ustring& result) {
                          if (keep)
                            self->Complete("CallDevToolsProtocolMethod completion",
                                           [keep, hr, result] { keep->Invoke(hr, ToWide(result)); });
                        });
  return S_OK;
}

HRESULT WebView::get_BrowserProcessId(UINT32* value) {
  STANDIN_GUARD("get_BrowserProcessId");
  return PutValue<UINT32>(value, session().config().browserProcessId);
}

HRESULT WebView::get_CanGoBack(BOOL* value) {
  STANDIN_GUARD("get_CanGoBack");
  // history_ counts source changes, so going back is possible from the second change on. Going
  // forward never is.
  return PutValue<BOOL>(value, history_ > 1);
}

HRESULT WebView::get_CanGoForward(BOOL* value) {
  STANDIN_GUARD("get_CanGoForward");
  return PutValue<BOOL>(value, FALSE);
}

HRESULT WebView::GoBack() {
  STANDIN_GUARD("GoBack");
  // GoBack and GoForward are only recorded; no navigation is played.
  session().Record("{\"call\":\"GoBack\"}");
  return S_OK;
}

HRESULT WebView::GoForward() {
  STANDIN_GUARD("GoForward");
  session().Record("{\"call\":\"GoForward\"}");
  return S_OK;
}

HRESULT WebView::Stop() {
  STANDIN_GUARD("Stop");
  session().Record("{\"call\":\"Stop\"}");
  engine_->Stop();
  return S_OK;
}

HRESULT WebView::get_DocumentTitle(LPWSTR* title) {
  STANDIN_GUARD("get_DocumentTitle");
  return PutString(title, title_);
}

HRESULT WebView::get_ContainsFullScreenElement(BOOL* value) {
  STANDIN_GUARD("get_ContainsFullScreenElement");
  return PutValue<BOOL>(value, fullScreen_);
}

HRESULT WebView::GetDevToolsProtocolEventReceiver(LPCWSTR eventName,
                                                  ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  STANDIN_GUARD("GetDevToolsProtocolEventReceiver");
  if (!receiver) return E_POINTER;
  // There is one receiver per event name. Later calls with the same name share it, so
  // DevToolsRegistrations counts the handlers added through any of them.
  auto& slot = receivers_[FromWide(eventName)];
  if (!slot) slot = ComPtr<DevToolsReceiver>::Attach(new DevToolsReceiver(homePtr()));
  *receiver = ComPtr<DevToolsReceiver>(slot).Detach();
  return S_OK;
}

int WebView::DevToolsRegistrations(const ustring& name) {
  const auto it = receivers_.find(name);
  return it == receivers_.end() ? 0 : it->second->DevToolsProtocolEventReceived.Count();
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  STANDIN_GUARD("AddWebResourceRequestedFilter");
  filters_.emplace_back(FromWide(uri), context);
  session().Record("{\"call\":\"AddWebResourceRequestedFilter\",\"uri\":" + J(uri) +
                   ",\"context\":" + std::to_string(context) + "}");
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  STANDIN_GUARD("AddWebResourceRequestedFilterWithRequestSourceKinds");
  // NONE is refused. Otherwise the kinds do not affect matching, which uses the URI pattern alone.
  if (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) return E_INVALIDARG;
  filters_.emplace_back(FromWide(uri), context);
  session().Record("{\"call\":\"AddWebResourceRequestedFilterWithRequestSourceKinds\",\"uri\":" + J(uri) +
                   ",\"context\":" + std::to_string(context) +
                   ",\"kinds\":" + std::to_string(static_cast<uint32_t>(kinds)) + "}");
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) {
  // The kinds are ignored: removal works by URI and context alone.
  return RemoveWebResourceRequestedFilter(uri, context);
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  STANDIN_GUARD("RemoveWebResourceRequestedFilter");
  // Only the first matching pair is removed, so a filter added twice needs two removals. The call
  // is recorded even when nothing matched.
  for (auto it = filters_.begin(); it != filters_.end(); ++it) {
    if (it->first == FromWide(uri) && it->second == context) {
      filters_.erase(it);
      break;
    }
  }
  session().Record("{\"call\":\"RemoveWebResourceRequestedFilter\",\"uri\":" + J(uri) + "}");
  return S_OK;
}

void WebView::Close() {
  // Only the first Close reaches the engine; later host calls then fail in Guard.
  if (closed_) return;
  closed_ = true;
  engine_->Close();
}

// --- What the page did --------------------------------------------------------

bool WebView::RaiseNavigationStarting(const ustring& uri) {
  // Each navigation gets the next id, which the later ContentLoading and NavigationCompleted args
  // reuse.
  auto starting = ComPtr<NavigationStartingArgs>::Attach(new NavigationStartingArgs(homePtr(), uri, ++navigationId_));
  NavigationStarting.Raise(home(), static_cast<ICoreWebView2*>(this), starting.Get());
  // When a handler cancels, the navigation stops, and only the cancellation is recorded.
  if (!starting->Cancelled()) return true;
  session().Record("{\"event\":\"NavigationCancelled\",\"uri\":" + J(uri) + "}");
  return false;
}

void WebView::RaiseSourceChanged(const ustring& uri) {
  source_ = uri;
  // Counts every committed navigation, reloads included; get_CanGoBack reads this count.
  ++history_;
  auto changed = ComPtr<SourceChangedArgs>::Attach(new SourceChangedArgs(homePtr()));
  SourceChanged.Raise(home(), static_cast<ICoreWebView2*>(this), changed.Get());
  // HistoryChanged is raised right after SourceChanged, with null args.
  HistoryChanged.Raise(home(), static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

void WebView::RaiseContentLoading(bool errorPage) {
  auto loading = ComPtr<ContentLoadingArgs>::Attach(new ContentLoadingArgs(homePtr(), errorPage, navigationId_));
  ContentLoading.Raise(home(), static_cast<ICoreWebView2*>(this), loading.Get());
}

void WebView::RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  session().Record("{\"event\":\"NavigationCompleted\",\"uri\":" + J(source_) + ",\"success\":" + JBool(success) +
                   ",\"status\":" + std::to_string(status) + "}");
  auto completed =
      ComPtr<NavigationCompletedArgs>::Attach(new NavigationCompletedArgs(homePtr(), success, navigationId_, status));
  NavigationCompleted.Raise(home(), static_cast<ICoreWebView2*>(this), completed.Get());
}

void WebView::DocumentCreated(const ustring& uri) {
  // "scripts" is the number of document-creation scripts completed so far; a script added but not
  // yet in effect is not counted.
  session().Record("{\"event\":\"document\",\"uri\":" + J(uri) + ",\"scripts\":" + std::to_string(scriptsInEffect_) +
                   "}");
}

bool WebView::FilterMatches(const ustring& uri) const {
  for (const auto& filter : filters_) {
    if (GlobMatch(filter.first, uri)) return true;
  }
  return false;
}

void WebView::RaiseResourceRequested(const ustring& uri, const ustring& method, const HeaderList& headers,
                                     std::function<void(const HostAnswer&)> done, std::string body) {
  // A URI that no filter matches never reaches the host. It is recorded as unfiltered and answered
  // at once with an empty HostAnswer.
  if (!FilterMatches(uri)) {
    session().Record("{\"event\":\"request\",\"uri\":" + J(uri) + ",\"filtered\":false}");
    return done({});
  }
  auto args = ComPtr<ResourceRequestedArgs>::Attach(new ResourceRequestedArgs(homePtr(), uri));
  args->TheRequest().SetMethod(method);
  if (!body.empty()) {
    TMemoryStream content;
    content.Write(body.data(), body.size());
    // The swap releases the body's memory once the body has been copied into the stream.
    std::string().swap(body);
    args->TheRequest().put_Content(TMemoryIStream::Owning(std::move(content)).Get());
  }
  ustring range;
  for (const auto& [name, value] : headers) {
    args->TheRequest().Headers().headers.emplace_back(name, value);
    // The last Range header, compared without regard to case, is the one the transcript line
    // shows.
    if (SameTextIgnoringCase(name, u"Range")) range = value;
  }
  WebResourceRequested.Raise(home(), static_cast<ICoreWebView2*>(this), args.Get());
  const std::string line = "{\"event\":\"request\",\"uri\":" + J(uri) +
                           (range.empty() ? "" : ",\"range\":" + J(range)) + ",\"filtered\":true,\"answered\":";
  auto self = ComPtr<WebView>::Share(this);
  // Runs once the args are settled. Without a response, the request is recorded as unanswered and
  // gets the empty answer.
  args->WhenSettled([self, args, line, done] {
    auto* response = static_cast<Response*>(args->TheResponse());
    if (!response) {
      self->session().Record(line + "false}");
      return done({});
    }
    auto answer = std::make_shared<HostAnswer>();
    answer->answered = true;
    answer->status = response->Status();
    answer->reason = response->Reason();
    answer->headers = response->Headers();
    const ustring rawHeaders = response->RawHeaders();
    auto content = ComPtr<IStream>::Share(response->Content());
    // Whether the stream is agile is handed to the reader, which runs on a worker.
    const bool agile = content && content.As<IAgileObject>();
    auto read = std::make_shared<BodyRead>();
    // The body is read on a worker first. The second function then counts any stream breaches as
    // violations, records the answer and passes it on.
    self->home().ReadOnWorker(
        [content, agile, read] { *read = ReadWholeBody(content.Get(), agile); },
        [self, answer, read, rawHeaders, line, done] {
          for (const auto& what : read->violations) self->session().Violation("response-stream", what);
          answer->body = std::move(read->body);
          self->session().Record(line + "true," +
                                 DescribeAnswer(answer->status, answer->reason, rawHeaders, answer->body) +
                                 (read->failed ? ",\"readFailed\":true" : "") + "}");
          done(*answer);
        });
  });
}

void WebView::RaiseWebMessage(const ustring& source, const ustring& json, std::vector<std::optional<ustring>> files) {
  // A JSON string literal is also readable as a string, as in WebView2.
  ustring text;
  // A JSON string literal also gets its decoded text in the args. For example, the JSON "\"hi\""
  // also carries hi.
  const bool isString = JsonStringValue(json, text);
  std::string posted;
  // Files are joined into a JSON array, with null for an empty entry.
  for (const auto& file : files) posted += (posted.empty() ? "" : ",") + (file ? J(*file) : std::string("null"));
  session().Record("{\"event\":\"message\",\"source\":" + J(source) + ",\"json\":" + J(json) +
                   (files.empty() ? "" : ",\"files\":[" + posted + "]") + "}");
  auto args =
      ComPtr<WebMessageArgs>::Attach(new WebMessageArgs(homePtr(), source, json, isString, text, std::move(files)));
  WebMessageReceived.Raise(home(), static_cast<ICoreWebView2*>(this), args.Get());
}

void WebView::RaiseNewWindow(const ustring& uri, bool userInitiated, std::function<void(bool)> done) {
  auto args = ComPtr<NewWindowArgs>::Attach(new NewWindowArgs(homePtr(), uri, userInitiated));
  NewWindowRequested.Raise(home(), static_cast<ICoreWebView2*>(this), args.Get());
  auto self = ComPtr<WebView>::Share(this);
  // Recorded and reported once the args are settled, together with whether a handler set Handled.
  args->WhenSettled([self, args, uri, done] {
    self->session().Record("{\"event\":\"new-window\",\"uri\":" + J(uri) + ",\"handled\":" + JBool(args->Handled()) +
                           "}");
    if (done) done(args->Handled());
  });
}

void WebView::RaisePermission(COREWEBVIEW2_PERMISSION_KIND kind, const ustring& uri) {
  auto args = ComPtr<PermissionArgs>::Attach(new PermissionArgs(homePtr(), kind, uri));
  PermissionRequested.Raise(home(), static_cast<ICoreWebView2*>(this), args.Get());
  auto self = ComPtr<WebView>::Share(this);
  // Only the state the host settled on is recorded; nothing else follows.
  args->WhenSettled([self, args, kind] {
    self->session().Record("{\"event\":\"permission\",\"kind\":" + std::to_string(kind) +
                           ",\"state\":" + std::to_string(args->State()) + "}");
  });
}

void WebView::RaiseCloseRequested() {
  session().Record("{\"event\":\"WindowCloseRequested\"}");
  WindowCloseRequested.Raise(home(), static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

void WebView::RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  session().Record("{\"event\":\"ProcessFailed\",\"kind\":" + std::to_string(kind) + "}");
  auto args = ComPtr<ProcessFailedArgs>::Attach(new ProcessFailedArgs(homePtr(), kind));
  ProcessFailed.Raise(home(), static_cast<ICoreWebView2*>(this), args.Get());
}

void WebView::SetTitle(const ustring& title) {
  title_ = title;
  DocumentTitleChanged.Raise(home(), static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

void WebView::SetFullScreen(bool value) {
  fullScreen_ = value;
  ContainsFullScreenElementChanged.Raise(home(), static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

void WebView::PlayNavigation(const ustring& uri, bool success, std::function<void()> then) {
  // A cancelled navigation still calls then, so whatever waits on it can go on.
  if (!RaiseNavigationStarting(uri)) {
    if (then) then();
    return;
  }
  auto self = ComPtr<WebView>::Share(this);
  // The page's own request comes first, and the host may answer it. Whatever the answer, the
  // events then follow in order: source change, content loading (an error page when not
  // successful), the document, the title and the completion.
  RequestResource(uri, {}, [self, uri, success, then] {
    self->RaiseSourceChanged(uri);
    self->RaiseContentLoading(!success);
    self->DocumentCreated(uri);
    self->DocumentTitleChanged.Raise(self->home(), static_cast<ICoreWebView2*>(self.Get()),
                                     static_cast<IUnknown*>(nullptr));
    self->RaiseNavigationCompleted(
        success, success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
    if (then) then();
  });
}

void WebView::RequestResource(const ustring& uri, const ustring& range, std::function<void()> then) {
  HeaderList headers;
  // A Range value, for example "bytes=0-99", becomes the only request header. The host's answer is
  // discarded.
  if (!range.empty()) headers.emplace_back(u"Range", range);
  RaiseResourceRequested(uri, u"GET", headers, [then](const HostAnswer&) {
    if (then) then();
  });
}

}  // namespace vantrel::standin
