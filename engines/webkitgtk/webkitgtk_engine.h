#pragma once
// The WebKitGTK engine: the host's browser-engine interface over a
// WebKitWebView. The app's pages live at the secure, CORS-enabled scheme
// app://localhost/, which the engine shows the host as its secure app
// origin (https://app.localhost/), so every rule of the host holds as it is.
// Page and host talk through an adapter the engine adds to the top frame:
// window.chrome.webview as the page-side script knows it, carried by an
// isolated script world that frames and other documents cannot reach.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "engines/webkitgtk/gobject_ref.h"
#include "engines/webkitgtk/given_files.h"
#include "engines/webkitgtk/media_server.h"
#include "shared/hosting/browser_engine.h"

namespace vantrel {

// The scheme the app's pages live at, and its origin.
inline constexpr char kWebKitAppScheme[] = "app";
inline constexpr char16_t kWebKitAppOrigin[] = u"app://localhost";
// The scheme of the addresses the program answers itself (a file's bytes
// for readFile and writeFile), the host's https://vtl.localhost/.
inline constexpr char kWebKitServiceScheme[] = "vtl";
inline constexpr char16_t kWebKitServiceOrigin[] = u"vtl://localhost";

// An address as the engine shows it to the host, and back.
ustring HostAddressOf(const ustring& engineAddress);
ustring EngineAddressOf(const ustring& hostAddress);

class TWebKitGtkEngine final : public IBrowserEngine {
 public:
  // `dataFolder`: where the site's storage (localStorage, IndexedDB) lives.
  explicit TWebKitGtkEngine(const std::string& dataFolder);
  ~TWebKitGtkEngine() override;
  TWebKitGtkEngine(const TWebKitGtkEngine&) = delete;
  TWebKitGtkEngine& operator=(const TWebKitGtkEngine&) = delete;

  // The view, for the window that holds it.
  GtkWidget* Widget() const { return GTK_WIDGET(view_); }

  void SetEvents(TEngineEvents events) override { events_ = std::move(events); }
  bool Running() const override { return running_; }
  void ApplySettings(const TEngineSettings& settings) override;
  void OfferAllRequests() override {}  // every request of the app's scheme is the host's
  void AddDocumentStartScript(const ustring& script, std::function<void()> done) override;
  void Navigate(const ustring& url) override;
  void ExecuteScript(const ustring& script) override;
  // WebKit's own editing commands: a paste from the menu works as the keys do.
  void RunEditCommand(TEditCommand command) override;
  void Reload() override { webkit_web_view_reload(view_); }
  void Recreate() override { Reload(); }  // the engine lives in this process: only its page can go
  bool PostMessageJson(const ustring& json) override;
  ustring Location() override;
  void Focus() override { gtk_widget_grab_focus(Widget()); }
  ustring PageAddressOf(const ustring& hostAddress) const override { return EngineAddressOf(hostAddress); }

 private:
  static void SchemeRequested(WebKitURISchemeRequest* request, gpointer self);
  static void MessagePosted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self);
  static GtkWidget* WindowRequested(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean PermissionRequested(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void ProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void TitleChanged(WebKitWebView* view, GParamSpec*, gpointer self);
  static void CloseRequested(WebKitWebView*, gpointer self);
  static gboolean FileChooserRequested(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self);
  static void DataDropped(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer self);
  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
  void Answer(WebKitURISchemeRequest* request);

  TEngineEvents events_;
  gtk::GObjectRef<WebKitWebContext> context_;
  gtk::GObjectRef<WebKitUserContentManager> content_;
  std::unique_ptr<TMediaServer> media_;  // the app's <video> and <audio>
  TGivenFiles files_;                    // picked or dropped, for getPaths
  // Work posted for later checks that the engine still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WebKitWebView* view_ = nullptr;  // owned by its window once placed; held here too
  bool running_ = false;
  bool failed_ = false;  // the load in progress failed
  bool cancelled_ = false;
  bool menus_ = false;
  guint startup_ = 0;
};

}  // namespace vantrel
