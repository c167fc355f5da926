/*
 * Adapts the WebView2 control to the host's engine interface: the constructor routes each of the
 * control's events to the matching TEngineEvents callback, turning COM arguments into plain values
 * on the way. Resource requests become TEngineRequest values whose answers go back as
 * TResponseStream bodies, and posted messages become TPageMessage values carrying the paths of any
 * posted files. Any event whose callback was not set is ignored. FAlive lets completions that
 * arrive late see that the engine is gone.
 */
#include "engines/webview2/webview2_engine.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engines/webview2/response_stream.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"

namespace vantrel {

namespace {
// Where a page's File objects are: WebView2 hands the host their paths with
// the message they were posted with. More than a drop can hold is ignored.
std::vector<std::optional<ustring>> PostedFiles(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // A message with more objects than this keeps only the first 10000.
  constexpr UINT32 kMaxFiles = 10000;
  std::vector<std::optional<ustring>> files;
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> args2;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (FAILED(args->QueryInterface(IidOf<ICoreWebView2WebMessageReceivedEventArgs2>(),
                                  reinterpret_cast<void**>(args2.Put()))) ||
      FAILED(args2->get_AdditionalObjects(objects.Put())) || !objects || FAILED(objects->get_Count(&count))) {
    // Without the newer argument interface or its collection, no files are reported at all.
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
      // An object that is not a file, or that has no path, still takes its place, so each entry
      // keeps the index of its posted object.
      files.emplace_back(std::nullopt);
    }
  }
  return files;
}

TProcessFailure FailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return TProcessFailure::BrowserGone;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return TProcessFailure::PageGone;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return TProcessFailure::PageUnresponsive;
    default:
      return TProcessFailure::Other;
  }
}
}  // namespace

TWebView2Engine::TWebView2Engine(std::unique_ptr<TCustomEdgeBrowser> browser) : FBrowser(std::move(browser)) {
  TCustomEdgeBrowser& b = *FBrowser;
  b.SetOnCreateWebViewCompleted([this](TCustomEdgeBrowser*, HRESULT result) {
    if (!FEvents.created) return;
    if (SUCCEEDED(result)) return FEvents.created(true, {});
    char code[16];
    // The failure code is shown as eight hex digits: 0x80004005 gives "error 0x80004005".
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    FEvents.created(false, u"error " + U(code));
  });
  b.SetOnWebResourceRequested(
      [this](TCustomEdgeBrowser*, TWebResourceRequestedEventArgs* args) { WebResourceRequested(args); });
  b.SetOnWebMessageReceived(
      [this](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs* args) { WebMessageReceived(args); });
  b.SetOnNewWindowRequested(
      [this](TCustomEdgeBrowser*, TNewWindowRequestedEventArgs* args) { NewWindowRequested(args); });
  b.SetOnPermissionRequested(
      [this](TCustomEdgeBrowser*, TPermissionRequestedEventArgs* args) { PermissionRequested(args); });
  b.SetOnContentLoading([this](TCustomEdgeBrowser*, bool errorPage, uint64_t) {
    if (FEvents.documentLoading) FEvents.documentLoading(errorPage);
  });
  b.SetOnNavigationCompleted([this](TCustomEdgeBrowser*, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    if (!FEvents.navigationCompleted) return;
    // Only a failure with the cancelled status counts as Cancelled; every other failure counts as
    // Failed.
    FEvents.navigationCompleted(success ? TNavigationOutcome::Succeeded
                                : status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                                    ? TNavigationOutcome::Cancelled
                                    : TNavigationOutcome::Failed);
  });
  b.SetOnProcessFailed([this](TCustomEdgeBrowser*, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (FEvents.processFailed) FEvents.processFailed(FailureOf(kind), static_cast<int>(kind));
  });
  b.SetOnDocumentTitleChanged([this](TCustomEdgeBrowser*, const ustring& title) {
    if (FEvents.titleChanged) FEvents.titleChanged(title);
  });
  b.SetOnWindowCloseRequested([this](void*) {
    if (FEvents.closeRequested) FEvents.closeRequested();
  });
}

TWebView2Engine::~TWebView2Engine() = default;

bool TWebView2Engine::Running() const {
  return FBrowser->BrowserControlState() == TCustomEdgeBrowser::TBrowserControlState::Created;
}

void TWebView2Engine::ApplySettings(const TEngineSettings& settings) {
  ICoreWebView2Settings* values = FBrowser->SettingsInterface();
  // Before the control exists there are no settings to set, and nothing is applied.
  if (!values) return;
  // These values are fixed for every page; only devtools and the default context menus follow the
  // host's settings.
  values->put_IsScriptEnabled(TRUE);
  values->put_IsStatusBarEnabled(FALSE);
  values->put_IsZoomControlEnabled(FALSE);
  values->put_IsWebMessageEnabled(TRUE);
  values->put_IsBuiltInErrorPageEnabled(TRUE);
  values->put_AreDevToolsEnabled(settings.devTools ? TRUE : FALSE);
  values->put_AreDefaultContextMenusEnabled(settings.defaultContextMenus ? TRUE : FALSE);
}

void TWebView2Engine::OfferAllRequests() {
  // Current browsers raise the older filter's event only for the main frame
  // and its same-origin frames: every frame and worker needs the newer one.
  if (!FBrowser->AddWebResourceRequestedFilterForAllSources(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL))
    FBrowser->AddWebResourceRequestedFilter(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

void TWebView2Engine::AddDocumentStartScript(const ustring& script, std::function<void()> done) {
  ICoreWebView2* web = FBrowser->DefaultInterface();
  // Without a created control, `done` runs at once and no script is added.
  if (!web) return done();
  // The script is in effect only once its completion arrived.
  std::weak_ptr<bool> alive = FAlive;
  // The completion's result is ignored, and `done` runs only if the engine still exists when it
  // arrives.
  auto completed =
      MakeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([alive, done](HRESULT, LPCWSTR) {
        if (!alive.expired()) done();
        return S_OK;
      });
  // When the call itself fails, `done` runs here instead.
  if (FAILED(web->AddScriptToExecuteOnDocumentCreated(ToWide(script), completed.Get()))) done();
}

bool TWebView2Engine::PostMessageJson(const ustring& json) {
  ICoreWebView2* web = FBrowser->DefaultInterface();
  // Returns false before the control exists or when posting fails.
  return web && SUCCEEDED(web->PostWebMessageAsJson(ToWide(json)));
}

void TWebView2Engine::WebResourceRequested(TWebResourceRequestedEventArgs* args) {
  if (!args || !args->ArgsInterface() || !FEvents.resourceRequested) return;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->ArgsInterface()->get_Request(request.Put())) || !request) return;
  LPWSTR rawUri = nullptr;
  request->get_Uri(&rawUri);
  TEngineRequest offered;
  offered.Uri = TakeCoTaskString(rawUri);
  LPWSTR method = nullptr;
  if (SUCCEEDED(request->get_Method(&method))) offered.Method = TakeCoTaskString(method);
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  request->get_Headers(headers.Put());
  // Header and Body hold references to locals of this call, so they are valid only while
  // resourceRequested runs.
  offered.Header = [&headers](const char16_t* name) {
    BOOL present = FALSE;
    LPWSTR value = nullptr;
    // An absent header, and a header that cannot be read, both give empty text.
    if (headers && SUCCEEDED(headers->Contains(ToWide(name), &present)) && present &&
        SUCCEEDED(headers->GetHeader(ToWide(name), &value)))
      return TakeCoTaskString(value);
    return ustring();
  };
  offered.Body = [&request]() -> std::shared_ptr<TByteSource> {
    ComPtr<IStream> content;
    if (SUCCEEDED(request->get_Content(content.Put())) && content) return StreamByteSource(content);
    return nullptr;
  };
  std::optional<TResourceAnswer> answer;
  try {
    answer = FEvents.resourceRequested(offered);
  } catch (const std::exception&) {
    return;  // a damaged entry or a vanished file: the browser shows its error
  }
  ICoreWebView2Environment* environment = FBrowser->EnvironmentInterface();
  // With no answer no response is set, and the browser goes on with the request as it would
  // without the host.
  if (!answer || !environment) return;
  // The body stream reads from the answer's source when the browser reads it, not here.
  const ComPtr<IStream> body = TResponseStream::Make(answer->Body);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment->CreateWebResourceResponse(body.Get(), answer->StatusCode, ToWide(answer->ReasonPhrase),
                                                       ToWide(ResponseHeaders(*answer)), response.Put())) &&
      response)
    args->ArgsInterface()->put_Response(response.Get());
}

void TWebView2Engine::WebMessageReceived(TWebMessageReceivedEventArgs* args) {
  if (!args || !args->ArgsInterface() || !FEvents.messageReceived) return;
  ICoreWebView2WebMessageReceivedEventArgs* raw = args->ArgsInterface();
  TPageMessage message;
  LPWSTR text = nullptr;
  // A message that is not a string fails here and reads as empty text.
  raw->TryGetWebMessageAsString(&text);
  message.asString = TakeCoTaskString(text);
  LPWSTR json = nullptr;
  raw->get_WebMessageAsJson(&json);
  // Straight to UTF-8, the browser's copy freed: a large call (a file's
  // contents) is held once more at most.
  message.json = TakeCoTaskStringAsUtf8(json);
  LPWSTR source = nullptr;
  raw->get_Source(&source);
  message.source = TakeCoTaskString(source);
  // Files come from the message's extra objects, index for index.
  message.files = PostedFiles(raw);
  FEvents.messageReceived(std::move(message));
}

void TWebView2Engine::NewWindowRequested(TNewWindowRequestedEventArgs* args) {
  if (!args || !args->ArgsInterface()) return;
  LPWSTR rawUri = nullptr;
  args->ArgsInterface()->get_Uri(&rawUri);
  const ustring uri = TakeCoTaskString(rawUri);
  BOOL userInitiated = FALSE;
  args->ArgsInterface()->get_IsUserInitiated(&userInitiated);
  // The browser is told the request was handled only when the host's callback returns true;
  // otherwise its own behaviour stands.
  if (FEvents.newWindowRequested && FEvents.newWindowRequested(uri, userInitiated != FALSE))
    args->ArgsInterface()->put_Handled(TRUE);
}

void TWebView2Engine::PermissionRequested(TPermissionRequestedEventArgs* args) {
  if (!args || !args->ArgsInterface() || !FEvents.permissionRequested) return;
  LPWSTR uri = nullptr;
  args->ArgsInterface()->get_Uri(&uri);
  // Only an allow is ever set; a refusal leaves the request's state as the browser gave it.
  if (FEvents.permissionRequested(TakeCoTaskString(uri)))
    args->ArgsInterface()->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
}

void TWebView2Engine::RunEditCommand(TEditCommand command) {
  // The command's value indexes this table, so TEditCommand's values must run 0 to 5 in this
  // order.
  static constexpr const char16_t* kCommands[] = {u"undo", u"redo", u"cut", u"copy", u"paste", u"selectAll"};
  // A keyDown event carrying the command through the DevTools protocol counts as the user's own
  // input.
  FBrowser->CallDevToolsProtocolMethod(
      u"Input.dispatchKeyEvent",
      u"{\"type\":\"keyDown\",\"commands\":[\"" + ustring(kCommands[static_cast<int>(command)]) + u"\"]}");
}

}  // namespace vantrel
