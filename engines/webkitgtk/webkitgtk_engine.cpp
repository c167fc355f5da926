/*
 * Hosts pages in a WebKitWebView and maps the host's https origins to the engine's custom schemes
 * in both directions. Requests on those schemes, and the media server's requests, are answered
 * through events_.resourceRequested. Page messages go from the page world as document events to a
 * relay in an isolated world and on to MessagePosted. The constructor builds the pieces in order:
 * data manager, context with schemes, content manager and relay, media server and script, then the
 * view and its signals. An idle callback then sets running_ and reports creation. failed_ and
 * cancelled_ carry across load signals; files_ remembers paths from the chooser and drops so
 * posted files can be named.
 */
#include "engines/webkitgtk/webkitgtk_engine.h"

#include <libsoup/soup.h>

#include "engines/webkitgtk/browser_form_gtk.h"
#include "engines/webkitgtk/gtk_dialogs.h"
#include "engines/webkitgtk/source_stream.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// The host's origins and the engine's schemes that stand for them.
struct TOriginPair {
  const char16_t* host;
  const char16_t* engine;
};
// Used in both directions by HostAddressOf and EngineAddressOf; the first matching pair wins.
constexpr TOriginPair kOrigins[] = {{u"https://app.localhost", kWebKitAppOrigin},
                                    {u"https://vtl.localhost", kWebKitServiceOrigin}};
constexpr char kWorld[] = "vtl";
// Must match the signal detail "script-message-received::vtl" and messageHandlers.vtl in
// kWorldAdapter.
constexpr char kChannel[] = "vtl";

// window.chrome.webview as the page-side script uses it, for the top
// frame's own world: messages go out as events on the document, which only
// the isolated world's listener below hands to the host.
constexpr char kPageAdapter[] = R"JS((function () {
  if (window.chrome && window.chrome.webview) return;
  var listeners = [];
  var post = function (text) {
    document.dispatchEvent(new CustomEvent("vtl-post", { detail: text }));
  };
  // Files posted with a message go as what the host can know them by:
  // "F" + [{name, size} or null, ...] + a line break + the message.
  var describe = function (objects) {
    return Array.prototype.map.call(objects || [], function (object) {
      return object instanceof File ? { name: object.name, size: object.size } : null;
    });
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (message) { post(JSON.stringify(message)); },
    postMessageWithAdditionalObjects: function (message, objects) {
      post("F" + JSON.stringify(describe(objects)) + "\n" + JSON.stringify(message));
    },
    addEventListener: function (type, listener) {
      if (type === "message" && listeners.indexOf(listener) < 0) listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var at = listeners.indexOf(listener);
      if (at >= 0) listeners.splice(at, 1);
    }
  };
  Object.defineProperty(window, "__vtlReceive", {
    value: function (data) {
      listeners.slice().forEach(function (listener) {
        try { listener({ data: data }); } catch (e) { setTimeout(function () { throw e; }); }
      });
    }
  });
})();
)JS";

// Runs in the isolated world and listens on the document it shares with the page. Only string
// details are forwarded, so the page world never touches messageHandlers itself.
constexpr char kWorldAdapter[] = R"JS(document.addEventListener("vtl-post", function (event) {
  if (typeof event.detail === "string") window.webkit.messageHandlers.vtl.postMessage(event.detail);
});
)JS";

// Whether `address` starts with `origin` followed by its end, a path, a
// query or a fragment (never a longer host).
bool HasOrigin(const ustring& address, const ustring& origin) {
  // Case-insensitive prefix match of the whole origin.
  if (address.size() < origin.size() || !SameTextIgnoringCase(ustring_view(address).substr(0, origin.size()), origin))
    return false;
  return address.size() == origin.size() || ustring(u"/?#").find(address[origin.size()]) != ustring::npos;
}

std::string Narrow(const ustring& text) { return Utf16ToUtf8(text); }
// A null C string becomes an empty string.
ustring Wide(const char* text) { return text ? Utf8ToUtf16(text) : ustring(); }
}  // namespace

ustring HostAddressOf(const ustring& engineAddress) {
  for (const TOriginPair& pair : kOrigins)
    if (HasOrigin(engineAddress, pair.engine)) return pair.host + engineAddress.substr(ustring(pair.engine).size());
  return engineAddress;
}

ustring EngineAddressOf(const ustring& hostAddress) {
  for (const TOriginPair& pair : kOrigins)
    if (HasOrigin(hostAddress, pair.host)) return pair.engine + hostAddress.substr(ustring(pair.host).size());
  return hostAddress;
}

TWebKitGtkEngine::TWebKitGtkEngine(const std::string& dataFolder) {
  // Site data and cache go in the "data" and "cache" subfolders of dataFolder.
  gtk::GObjectRef<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", (dataFolder + "/data").c_str(), "base-cache-directory",
                                      (dataFolder + "/cache").c_str(), nullptr));
  context_ = gtk::GObjectRef<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(data.Get()));
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.Get());
  // Both schemes are answered by SchemeRequested with this engine as data. Marking them secure and
  // CORS-enabled lets their pages count as secure contexts and fetch across origins under CORS.
  for (const char* scheme : {kWebKitAppScheme, kWebKitServiceScheme}) {
    webkit_web_context_register_uri_scheme(context_.Get(), scheme, SchemeRequested, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  content_ = gtk::GObjectRef<WebKitUserContentManager>(webkit_user_content_manager_new());
  g_signal_connect(content_.Get(), "script-message-received::vtl", G_CALLBACK(MessagePosted), this);
  // Registered only in kWorld, so page scripts in the main world have no
  // window.webkit.messageHandlers.vtl.
  webkit_user_content_manager_register_script_message_handler_in_world(content_.Get(), kChannel, kWorld);
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(kWorldAdapter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.Get(), relay);
  webkit_user_script_unref(relay);
  media_ = std::make_unique<TMediaServer>([this](const TEngineRequest& request) {
    return events_.resourceRequested ? events_.resourceRequested(request) : std::nullopt;
  });
  const std::string mediaScript = media_->PageScript();
  if (!mediaScript.empty()) {
    WebKitUserScript* media = webkit_user_script_new(mediaScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.Get(), media);
    webkit_user_script_unref(media);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.Get(), "user-content-manager",
                                       content_.Get(), nullptr));
  // Sinks the floating reference so the view lives until the destructor unrefs it.
  g_object_ref_sink(view_);
  // A script may ask for a window as in WebView2: the host decides (only the
  // app's pages, a few a second, a bounded number at once).
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_), TRUE);
  g_signal_connect(view_, "load-changed", G_CALLBACK(LoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(LoadFailed), this);
  g_signal_connect(view_, "create", G_CALLBACK(WindowRequested), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(PermissionRequested), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(ProcessTerminated), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(ContextMenu), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(TitleChanged), this);
  g_signal_connect(view_, "close", G_CALLBACK(CloseRequested), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(FileChooserRequested), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(DataDropped), this);
  // Ready once the loop runs, as the host expects of any engine: before
  // the window is drawn, so the page starts loading at once.
  startup_ = g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        auto* engine = static_cast<TWebKitGtkEngine*>(self);
        engine->startup_ = 0;
        engine->running_ = true;
        if (engine->events_.created) engine->events_.created(true, {});
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

TWebKitGtkEngine::~TWebKitGtkEngine() {
  *alive_ = false;
  if (startup_) g_source_remove(startup_);
  // Disconnects every handler given this engine as data, so nothing reaches it while the widget is
  // destroyed.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_.Get(), this);
  gtk_widget_destroy(GTK_WIDGET(view_));
  g_object_unref(view_);
}

void TWebKitGtkEngine::ApplySettings(const TEngineSettings& settings) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), settings.devTools);
  // Read by ContextMenu on each menu request.
  menus_ = settings.defaultContextMenus;
}

void TWebKitGtkEngine::AddDocumentStartScript(const ustring& script, std::function<void()> done) {
  // Each added script carries kPageAdapter. The adapter returns early once window.chrome.webview
  // exists, so several scripts install it only once.
  const std::string source = std::string(kPageAdapter) + Narrow(script);
  WebKitUserScript* added = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.Get(), added);
  webkit_user_script_unref(added);
  // In effect for every document loaded from now on.
  if (done) done();
}

void TWebKitGtkEngine::Navigate(const ustring& url) {
  webkit_web_view_load_uri(view_, Narrow(EngineAddressOf(url)).c_str());
}

void TWebKitGtkEngine::RunEditCommand(TEditCommand command) {
  static constexpr const char* kCommands[] = {WEBKIT_EDITING_COMMAND_UNDO,  WEBKIT_EDITING_COMMAND_REDO,
                                              WEBKIT_EDITING_COMMAND_CUT,   WEBKIT_EDITING_COMMAND_COPY,
                                              WEBKIT_EDITING_COMMAND_PASTE, WEBKIT_EDITING_COMMAND_SELECT_ALL};
  // Indexed by the enum's value, so kCommands must keep TEditCommand's order: undo, redo, cut,
  // copy, paste, select all.
  if (view_) webkit_web_view_execute_editing_command(view_, kCommands[static_cast<int>(command)]);
}

void TWebKitGtkEngine::ExecuteScript(const ustring& script) {
  const std::string text = Narrow(script);
  // Fire and forget: no callback, so results and script errors are dropped.
  webkit_web_view_evaluate_javascript(view_, text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

bool TWebKitGtkEngine::PostMessageJson(const ustring& json) {
  // Before the startup idle has run, nothing is sent and false is returned.
  if (!running_) return false;
  // `json` becomes the argument text as is. The guard skips documents without the adapter.
  ExecuteScript(u"window.__vtlReceive && window.__vtlReceive(" + json + u");");
  return true;
}

// A view with no URI yields an empty address.
ustring TWebKitGtkEngine::Location() { return HostAddressOf(Wide(webkit_web_view_get_uri(view_))); }

void TWebKitGtkEngine::SchemeRequested(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<TWebKitGtkEngine*>(self)->Answer(request);
}

void TWebKitGtkEngine::Answer(WebKitURISchemeRequest* request) {
  std::optional<TResourceAnswer> answer;
  try {
    // Without a callback, `answer` stays empty and the request fails as not found.
    if (events_.resourceRequested) {
      TEngineRequest offered;
      offered.Uri = HostAddressOf(Wide(webkit_uri_scheme_request_get_uri(request)));
      offered.Method = Wide(webkit_uri_scheme_request_get_http_method(request));
      SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
      offered.Header = [headers](const char16_t* name) {
        const ustring value = headers ? Wide(soup_message_headers_get_one(headers, Narrow(name).c_str())) : ustring();
        // The page's origin as the host knows it.
        return ustring(name) == u"Origin" ? HostAddressOf(value) : value;
      };
      // Lazy: the body stream is fetched only if the host calls Body, and is null for requests
      // without a body.
      offered.Body = [request]() { return gtk::InputStreamSource(webkit_uri_scheme_request_get_http_body(request)); };
      answer = events_.resourceRequested(offered);
    }
  } catch (const std::exception&) {
    answer.reset();  // a damaged entry or a vanished file: the engine shows its error
  }
  if (!answer) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // With no body, the length is 0 and an empty memory source gives WebKit a valid stream.
  const uint64_t length = answer->Body ? answer->Body->Size() : 0;
  gtk::GObjectRef<GInputStream> body =
      gtk::MakeSourceStream(answer->Body ? answer->Body : std::make_shared<TMemoryByteSource>(std::string()));
  gtk::GObjectRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(body.Get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.Get(), static_cast<guint>(answer->StatusCode),
                                        Narrow(answer->ReasonPhrase).c_str());
  // WebAssembly.instantiateStreaming reads the type from the headers only.
  SoupMessageHeaders* sent = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Appended, not replaced, so repeated header names all reach the engine, unlike in the media
  // server.
  for (const ustring& line : TStrUtils::ExplodeStrings(u"\r\n", ResponseHeaders(*answer))) {
    const size_t colon = line.find(u": ");
    if (colon == ustring::npos) continue;
    const ustring name = line.substr(0, colon);
    // The page's origin as the engine knows it.
    const ustring value = SameTextIgnoringCase(name, u"Access-Control-Allow-Origin")
                              ? EngineAddressOf(line.substr(colon + 2))
                              : line.substr(colon + 2);
    soup_message_headers_append(sent, Narrow(name).c_str(), Narrow(value).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.Get(), sent);
  webkit_uri_scheme_response_set_content_type(response.Get(), Narrow(answer->ContentType).c_str());
  // Finished inside the scheme callback, so the host's answer must be ready synchronously.
  webkit_uri_scheme_request_finish_with_response(request, response.Get());
}

void TWebKitGtkEngine::MessagePosted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    if (!engine->events_.messageReceived) return;
    // Returns a newly allocated string, freed below after copying.
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    TPageMessage message;
    // The relay lives in the top frame's world alone: the top document posted it.
    message.source = engine->Location();
    message.json = text ? text : "";
    g_free(text);
    // Only postMessageWithAdditionalObjects sends a leading 'F'; JSON.stringify output never
    // starts with a capital F. "F[{...}]\n{...}" splits into the description array and the message
    // after the line break. Text without a line break is dropped.
    if (!message.json.empty() && message.json[0] == 'F') {
      const size_t end = message.json.find('\n');
      if (end == std::string::npos) return;
      // Descriptions are matched against paths remembered from the chooser and drops.
      message.files = engine->files_.PathsOf(message.json.substr(1, end - 1));
      message.json.erase(0, end + 1);
    }
    engine->events_.messageReceived(std::move(message));
  } catch (const std::exception&) {
    // Nothing may leave a signal handler.
  }
}

void TWebKitGtkEngine::LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        // Each new load starts with both flags clear.
        engine->failed_ = engine->cancelled_ = false;
        break;
      case WEBKIT_LOAD_COMMITTED:
        if (engine->events_.documentLoading) engine->events_.documentLoading(engine->failed_);
        break;
      case WEBKIT_LOAD_FINISHED:
        // Cancelled wins over failed, and either wins over succeeded.
        if (engine->events_.navigationCompleted)
          engine->events_.navigationCompleted(engine->cancelled_ ? TNavigationOutcome::Cancelled
                                              : engine->failed_  ? TNavigationOutcome::Failed
                                                                 : TNavigationOutcome::Succeeded);
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
  }
}

gboolean TWebKitGtkEngine::LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    engine->cancelled_ = true;
  } else {
    engine->failed_ = true;
    // The engine's error page takes the document's place.
    try {
      // The error page counts as a loading document, so the host hears of it as failed.
      if (engine->events_.documentLoading) engine->events_.documentLoading(true);
    } catch (const std::exception&) {
    }
  }
  // FALSE lets WebKit go on with its own handling, including the error page.
  return FALSE;
}

GtkWidget* TWebKitGtkEngine::WindowRequested(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (engine->events_.newWindowRequested && request)
      engine->events_.newWindowRequested(HostAddressOf(Wide(webkit_uri_request_get_uri(request))),
                                         webkit_navigation_action_is_user_gesture(action));
  } catch (const std::exception&) {
  }
  return nullptr;  // the engine opens no window of its own
}

gboolean TWebKitGtkEngine::PermissionRequested(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    // The host decides by the current page's address. TRUE marks the request as handled.
    if (engine->events_.permissionRequested && engine->events_.permissionRequested(engine->Location())) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  } catch (const std::exception&) {
  }
  return FALSE;  // the engine's default: refused
}

void TWebKitGtkEngine::ProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    if (engine->events_.processFailed)
      engine->events_.processFailed(TProcessFailure::PageGone, static_cast<int>(reason));
  } catch (const std::exception&) {
  }
}

void TWebKitGtkEngine::TitleChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    if (engine->events_.titleChanged) engine->events_.titleChanged(Wide(webkit_web_view_get_title(view)));
  } catch (const std::exception&) {
  }
}

void TWebKitGtkEngine::CloseRequested(WebKitWebView*, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  try {
    if (engine->events_.closeRequested) engine->events_.closeRequested();
  } catch (const std::exception&) {
  }
}

gboolean TWebKitGtkEngine::FileChooserRequested(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  // The chooser runs a loop of its own: after the engine's event.
  g_object_ref(request);
  // `alive` is a copy of the shared flag, so it is still readable after the engine is gone.
  PostToMainLoop([engine, alive = engine->alive_, view, request] {
    if (!*alive) {  // the engine went meanwhile
      webkit_file_chooser_request_cancel(request);
      g_object_unref(request);
      return;
    }
    // The chooser gets a parent only when the view sits in a real top-level window.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                         webkit_file_chooser_request_get_select_multiple(request));
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
      gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
    const std::vector<std::string> chosen = gtk::RunFileChooser(chooser, u"", u"");
    g_object_unref(chooser);
    if (chosen.empty()) {
      webkit_file_chooser_request_cancel(request);
    } else {
      std::vector<const char*> names;
      for (const std::string& path : chosen) {
        names.push_back(path.c_str());
        // Remembered so a later "F" message can name these files by their paths.
        engine->files_.Remember(path);
      }
      // select_files takes a null-terminated array.
      names.push_back(nullptr);
      webkit_file_chooser_request_select_files(request, names.data());
    }
    g_object_unref(request);
  });
  // TRUE keeps WebKit from showing its own chooser.
  return TRUE;  // the program's chooser, not the engine's
}

void TWebKitGtkEngine::DataDropped(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                                   gpointer self) {
  auto* engine = static_cast<TWebKitGtkEngine*>(self);
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // Only URIs that convert to local file names are remembered; others are skipped.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      engine->files_.Remember(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
}

gboolean TWebKitGtkEngine::ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                       gpointer self) {
  // TRUE suppresses the menu when default menus are off; FALSE lets WebKit show it.
  return static_cast<TWebKitGtkEngine*>(self)->menus_ ? FALSE : TRUE;
}

}  // namespace vantrel
