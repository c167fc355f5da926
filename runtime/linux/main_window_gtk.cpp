#include "runtime/linux/main_window_gtk.h"

#include "runtime/linux/desktop_system_gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "engines/webkitgtk/browser_form_gtk.h"
#include "runtime/linux/bridge_platform_gtk.h"
#include "runtime/linux/external_script.h"
#include "runtime/linux/launch_socket.h"
#include "runtime/linux/update_system_linux.h"
#include "runtime/exe_zip_loader.h"
#include "runtime/host_wiring.h"
#include "runtime/main_window_config.h"
#include "runtime/remembered_window.h"
#include "shared/base/str_utils.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/config/config_keys.h"
#include "shared/config/dev_build.h"
#include "shared/hosting/app_origin.h"

namespace vantrel {

namespace {
std::string N(const ustring& text) { return Utf16ToUtf8(text); }

// The app's own icon from the package, so the window has it even where the
// desktop has no icon of that name (a program not registered).
void SetIconFromPng(GtkWindow* window, const std::vector<uint8_t>& png) {
  if (png.empty()) return;
  const std::unique_ptr<GdkPixbufLoader, decltype(&g_object_unref)> loader(gdk_pixbuf_loader_new(), g_object_unref);
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr)
    gtk_window_set_icon(window, icon);
}
}  // namespace

// The program's one top-level window: the browser host form fills it, the
// bridge answers the page, and the page agrees before the window closes.
class TGtkMainWindow : public IBridgeMainWindow {
 public:
  TGtkMainWindow(TStartupValues& values, std::vector<ustring> args)
      : FValues(values), FArgs(std::move(args)), FPlatform(values.AppName) {}
  ~TGtkMainWindow() override;

  void Create();
  void Show();
  // A later launch of the app: its arguments go to the page, the window forward.
  void SecondLaunch(const TLaunch& launch);
  // The session ends or the process is told to stop: no page is asked.
  void CloseNow() {
    if (FWindow) Close();
  }

  void SetBorderStyle(TFormBorderStyle style) override;
  void SetWindowState(TWindowState state) override;
  TWindowState WindowState() const override;
  ustring Title() const override { return Utf8ToUtf16(gtk_window_get_title(Window())); }
  void SetTitle(const ustring& title) override { gtk_window_set_title(Window(), N(title).c_str()); }
  TWindowBounds Bounds() const override;
  void SetBounds(const TWindowBounds& bounds) override;
  bool AlwaysOnTop() const override { return FOnTop; }
  void SetAlwaysOnTop(bool onTop) override;
  bool Visible() const override { return gtk_widget_get_visible(FWindow); }
  void SetVisible(bool visible) override;

 private:
  GtkWindow* Window() const { return GTK_WINDOW(FWindow); }
  static gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean StateChanged(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean Configured(GtkWidget*, GdkEventConfigure* event, gpointer self);
  // A close attempt from the window manager, the page or the bridge.
  void TryClose();
  void Close();
  void BrowserFailed(const ustring& text);
  void ApplyConstraints();
  std::optional<TRememberedWindow> RememberedPlace();
  void RememberPlace();

  TStartupValues& FValues;
  std::vector<ustring> FArgs;  // what the program was started with
  TGtkBridgePlatform FPlatform;
  TGtkBridgeServices FServices;
  TLinuxUpdateSystem FUpdateSystem;
  std::unique_ptr<TGtkDesktopSystem> FDesktop;  // before the bridge, which uses it
  TMainWindowConfig FConfig;
  GtkWidget* FWindow = nullptr;
  bool FRememberWindow = false;
  bool FStartMaximized = false;
  bool FOnTop = false;
  bool FCloseDeferred = false;  // a close arrived while a bridge command ran
  GdkWindowState FState = static_cast<GdkWindowState>(0);
  TWindowBounds FNormalBounds;  // where the window is when restored
  guint FRetryTimer = 0;
  std::unique_ptr<TGtkBrowserForm> FBrowserForm;
  std::unique_ptr<TBrowserExternalModule> FBridge;
};

TGtkMainWindow::~TGtkMainWindow() {
  if (FRetryTimer) g_source_remove(FRetryTimer);
  FBridge.reset();
  FBrowserForm.reset();
  FDesktop.reset();
  if (FWindow) gtk_widget_destroy(FWindow);
}

void TGtkMainWindow::Create() {
  FConfig = ReadMainWindowConfig(*FValues.ProjectINI);
  FRememberWindow = ConfigBool(*FValues.ProjectINI, "RememberWindow");
  // The desktop matches the window to the app's .desktop entry by this name.
  g_set_prgname(N(FValues.AppID).c_str());
  gdk_set_program_class(N(FValues.AppID).c_str());
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(Window(), N(WindowTitle(FValues.AppName, FValues.DevUrl)).c_str());
  gtk_window_set_icon_name(Window(), N(FValues.AppID).c_str());
  SetIconFromPng(Window(), ReadDesktopIcon(*FValues.ExeZip));
  const int width = FConfig.Constraints.ClampWidth(FConfig.Width);
  const int height = FConfig.Constraints.ClampHeight(FConfig.Height);
  gtk_window_set_default_size(Window(), width, height);
  gtk_window_set_position(Window(), GTK_WIN_POS_CENTER);
  FNormalBounds = {0, 0, width, height};
  if (const auto remembered = FConfig.FullScreen ? std::nullopt : RememberedPlace()) {
    const TWindowBounds& b = remembered->bounds;
    gtk_window_set_position(Window(), GTK_WIN_POS_NONE);
    gtk_window_move(Window(), b.left, b.top);
    gtk_window_set_default_size(Window(), b.width, b.height);
    FNormalBounds = b;
    FStartMaximized = remembered->maximized;
  }
  ApplyConstraints();
  SetBorderStyle(FConfig.FullScreen ? TFormBorderStyle::None : FConfig.BorderStyle);
  if (FConfig.StayOnTop) SetAlwaysOnTop(true);
  g_signal_connect(FWindow, "delete-event", G_CALLBACK(DeleteEvent), this);
  g_signal_connect(FWindow, "window-state-event", G_CALLBACK(StateChanged), this);
  g_signal_connect(FWindow, "configure-event", G_CALLBACK(Configured), this);

  FBridge = std::make_unique<TBrowserExternalModule>(FPlatform);
  FBrowserForm = std::make_unique<TGtkBrowserForm>(std::make_unique<TWebKitGtkEngine>(N(FValues.BrowserDataDirPath)),
                                                   Utf8ToUtf16(ExternalScriptText()));
  // The page fills the window, below the menu bar a page may give it.
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(FWindow), column);
  gtk_box_pack_end(GTK_BOX(column), FBrowserForm->Widget(), TRUE, TRUE, 0);
  if (!FValues.ChildInstance)
    FDesktop = std::make_unique<TGtkDesktopSystem>(Window(), GTK_BOX(column), FValues.AppID, FValues.AppName,
                                                   ReadDesktopIcon(*FValues.ExeZip));
  TGtkBrowserForm& form = *FBrowserForm;
  TBrowserExternalModule& bridge = *FBridge;
  // The app's pages have no files on this system: they always live at the
  // program's secure origin (the engine's app:// scheme).
  WireHostAndBridge(form, bridge,
                    {FValues, FConfig, true, FArgs, FServices, *this, &FUpdateSystem, PostToMainLoop,
                     [this] {
                       if (FBrowserForm) FBrowserForm->AgreeToClose();
                       PostToMainLoop([this] { TryClose(); });
                     },
                     FDesktop.get()});
  form.SetOnTitleChanged([this](const ustring& title) { SetTitle(WindowTitle(title, FValues.DevUrl)); });
  // A page's window.close() is a close attempt like any other, after the event.
  form.SetOnCloseRequested([this] { PostToMainLoop([this] { TryClose(); }); });
  form.SetOnBrowserFailed([this](const ustring& text) { BrowserFailed(text); });
  bridge.SetOnCommandsFinished([this](void*) {
    if (!FCloseDeferred) return;
    FCloseDeferred = false;
    PostToMainLoop([this] { TryClose(); });
  });
  bridge.SetOnAppCloseRequest([this](void*) {
    if (FBrowserForm) FBrowserForm->AgreeToClose();
    PostToMainLoop([this] { TryClose(); });
  });
  // While the dev server is away the engine shows its error page: the
  // address is tried again until the server answers.
  if (!FValues.DevUrl.empty())
    FRetryTimer = g_timeout_add_seconds(
        2,
        [](gpointer self) -> gboolean {
          auto* window = static_cast<TGtkMainWindow*>(self);
          if (window->FBrowserForm) window->FBrowserForm->RetryDevServer(window->FValues.DevUrl);
          return G_SOURCE_CONTINUE;
        },
        this);
}

void TGtkMainWindow::Show() {
  gtk_widget_show_all(FWindow);
  if (FConfig.FullScreen) {
    gtk_window_fullscreen(Window());
  } else if (FStartMaximized) {
    gtk_window_maximize(Window());
  }
  gtk_window_present(Window());
}

void TGtkMainWindow::SecondLaunch(const TLaunch& launch) {
  if (FBridge) FBridge->DeliverSecondLaunch(launch);
  if (FWindow) gtk_window_present(Window());
}

void TGtkMainWindow::ApplyConstraints() {
  const TSizeConstraints& limits = FConfig.Constraints;
  GdkGeometry geometry{};
  int hints = 0;
  if (limits.MinWidth() > 0 || limits.MinHeight() > 0) {
    geometry.min_width = limits.MinWidth();
    geometry.min_height = limits.MinHeight();
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (limits.MaxWidth() > 0 || limits.MaxHeight() > 0) {
    geometry.max_width = limits.MaxWidth() > 0 ? limits.MaxWidth() : G_MAXINT16;
    geometry.max_height = limits.MaxHeight() > 0 ? limits.MaxHeight() : G_MAXINT16;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(Window(), nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void TGtkMainWindow::SetBorderStyle(TFormBorderStyle style) {
  const bool none = style == TFormBorderStyle::None;
  const bool sizeable = style == TFormBorderStyle::Sizeable || style == TFormBorderStyle::SizeToolWin || none;
  const bool tool = style == TFormBorderStyle::ToolWindow || style == TFormBorderStyle::SizeToolWin;
  gtk_window_set_decorated(Window(), !none);
  gtk_window_set_resizable(Window(), sizeable);
  if (!gtk_widget_get_realized(FWindow))
    gtk_window_set_type_hint(Window(), tool                                ? GDK_WINDOW_TYPE_HINT_UTILITY
                                       : style == TFormBorderStyle::Dialog ? GDK_WINDOW_TYPE_HINT_DIALOG
                                                                           : GDK_WINDOW_TYPE_HINT_NORMAL);
  // Without a border, maximized is full screen: the whole monitor.
  if (!none && (FState & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(Window());
}

void TGtkMainWindow::SetWindowState(TWindowState state) {
  switch (state) {
    case TWindowState::Maximized:
      if (!gtk_window_get_decorated(Window())) {
        gtk_window_fullscreen(Window());
      } else {
        gtk_window_maximize(Window());
      }
      break;
    case TWindowState::Minimized:
      gtk_window_iconify(Window());
      break;
    case TWindowState::Normal:
      gtk_window_unfullscreen(Window());
      gtk_window_unmaximize(Window());
      gtk_window_deiconify(Window());
      break;
  }
}

TWindowState TGtkMainWindow::WindowState() const {
  if (FState & GDK_WINDOW_STATE_ICONIFIED) return TWindowState::Minimized;
  if (FState & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return TWindowState::Maximized;
  return TWindowState::Normal;
}

TWindowBounds TGtkMainWindow::Bounds() const {
  if (WindowState() != TWindowState::Normal) return FNormalBounds;
  TWindowBounds bounds;
  gtk_window_get_position(Window(), &bounds.left, &bounds.top);
  gtk_window_get_size(Window(), &bounds.width, &bounds.height);
  return bounds;
}

void TGtkMainWindow::SetBounds(const TWindowBounds& bounds) {
  FNormalBounds = bounds;
  if (WindowState() != TWindowState::Normal) return;  // the place it is restored to
  gtk_window_move(Window(), bounds.left, bounds.top);
  gtk_window_resize(Window(), std::max(1, bounds.width), std::max(1, bounds.height));
}

void TGtkMainWindow::SetAlwaysOnTop(bool onTop) {
  FOnTop = onTop;
  gtk_window_set_keep_above(Window(), onTop);
}

void TGtkMainWindow::SetVisible(bool visible) {
  if (!visible) return gtk_widget_hide(FWindow);
  if (WindowState() == TWindowState::Minimized) gtk_window_deiconify(Window());
  gtk_window_present(Window());
}

gboolean TGtkMainWindow::DeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  try {
    static_cast<TGtkMainWindow*>(self)->TryClose();
  } catch (const std::exception&) {
  }
  return TRUE;  // the window goes only through Close()
}

gboolean TGtkMainWindow::StateChanged(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<TGtkMainWindow*>(self)->FState = event->new_window_state;
  return FALSE;
}

gboolean TGtkMainWindow::Configured(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<TGtkMainWindow*>(self);
  if (window->WindowState() == TWindowState::Normal) window->FNormalBounds = window->Bounds();
  return FALSE;
}

void TGtkMainWindow::TryClose() {
  if (!FWindow) return;
  if (FBridge && FBridge->IsRunningCommand()) {
    FCloseDeferred = true;
    return;
  }
  // Without a running browser, or while a page not the app's own is shown,
  // no page can agree: the window just closes.
  if (!FBrowserForm || FBrowserForm->CloseQuery()) Close();
}

void TGtkMainWindow::Close() {
  RememberPlace();
  FBridge.reset();
  FBrowserForm.reset();
  FDesktop.reset();  // its menus and icon go before the window
  gtk_widget_destroy(FWindow);
  FWindow = nullptr;
  gtk_main_quit();
}

void TGtkMainWindow::BrowserFailed(const ustring& text) {
  if (!FWindow) return;
  if (FDesktop) FDesktop->SetWindowMenu({});  // the menu bar goes with the page
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(FWindow));
  if (child) gtk_container_remove(GTK_CONTAINER(FWindow), child);
  GtkWidget* label = gtk_label_new(N(text + u"\n\nClose this window and start the program again.").c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(FWindow), label);
  gtk_widget_show(label);
}

std::optional<TRememberedWindow> TGtkMainWindow::RememberedPlace() {
  if (!FRememberWindow) return std::nullopt;
  const std::optional<TRememberedWindow> state = LoadRememberedWindow(FServices, FValues.AppDataDirPath);
  if (!state) return std::nullopt;
  // Only where the screen still shows a good part of it (its title bar at least).
  GdkRectangle work{};
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_point(gdk_display_get_default(), state->bounds.left + 50, state->bounds.top + 10);
  if (!monitor) return std::nullopt;
  gdk_monitor_get_workarea(monitor, &work);
  const TWindowBounds& b = state->bounds;
  const int visibleWidth = std::min(b.left + b.width, work.x + work.width) - std::max(b.left, work.x);
  const int visibleTop = std::min(b.top + 40, work.y + work.height) - std::max(b.top, work.y);
  if (visibleWidth < 100 || visibleTop < 20) return std::nullopt;
  return state;
}

void TGtkMainWindow::RememberPlace() {
  if (!FRememberWindow || !FWindow) return;
  const bool fullScreen = FBridge && FBridge->InFullscreen();
  SaveRememberedWindow(FServices, FValues.AppDataDirPath,
                       {Bounds(), !fullScreen && (FState & GDK_WINDOW_STATE_MAXIMIZED)});
}

void RunGtkMainWindow(TStartupValues& values, const std::vector<ustring>& args) {
  // The one instance takes its launch channel before anything shows: a
  // program that took the name first ends the start with a message.
  TGtkMainWindow* shown = nullptr;
  std::optional<TLaunchListener> launches;
  if (!values.ChildInstance && !ConfigBool(*values.ProjectINI, "AllowInstances"))
    launches.emplace(
        values.AppID,
        [&shown](const TLaunch& launch) {
          if (shown) shown->SecondLaunch(launch);
        },
        PostToMainLoop);
  TGtkMainWindow window(values, args);
  window.Create();
  window.Show();
  shown = &window;
  // Told to stop (a logout, `kill`): the window closes as it would, its
  // place kept and the browser's processes ended with it.
  std::vector<guint> stops;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    stops.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<TGtkMainWindow*>(self)->CloseNow();
          return G_SOURCE_CONTINUE;
        },
        &window));
  gtk_main();
  for (const guint stop : stops) g_source_remove(stop);
  shown = nullptr;
}

}  // namespace vantrel
