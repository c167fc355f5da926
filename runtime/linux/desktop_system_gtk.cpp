/*
 * Gives one GTK window the Linux desktop's tray icon, window and popup menus, notifications,
 * global shortcuts and start-at-login entry. BuildMenu builds menus for all three sources and
 * stores one TCommand per clickable item in commands_, indexed by source. GTK's activate signal
 * then reaches Choose, which calls the events_ callbacks, and rebuilding a source clears that
 * source's list first. Tray and notification pictures are written as PNG files into a per-process
 * folder that the destructor removes. The session bus is opened on first need and also delivers
 * notification signals, while shortcuts are X key grabs seen through a GDK filter, so they work
 * only on X11.
 */
#include "runtime/linux/desktop_system_gtk.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "shared/config/desktop_entry.h"

// X11 names "no window" None, as the menu roles name "no role".
#undef None

namespace vantrel {

namespace {

// The notification service uses this same string as its bus name and as its interface name, in
// both calls and signal subscriptions.
constexpr char kNotifications[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
// A desktop that shows StatusNotifierItem icons owns this name on the session bus.
constexpr char kTrayWatcher[] = "org.kde.StatusNotifierWatcher";

std::string ProgramPath() {
  char path[4096];
  // One byte is held back, and the returned length bounds the string because readlink adds no
  // terminator. A failure gives an empty path.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

void MakeFolders(const std::string& path) {
  // Creates each parent folder in turn, starting past the leading '/'. The last part is the file
  // name and is never created. mkdir failing on an existing folder is ignored. For "/a/b/c.txt" it
  // makes /a and then /a/b.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

// Writes the file whole, then names it: a reader sees the old one or the new one.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  MakeFolders(path);
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.flush();
    // Checking after the flush catches a failure from either the write or the flush. The partial
    // temporary file is then removed and the target is left alone.
    if (!file) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The rename is the only step that changes what readers of the path see.
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

// GTK marks access keys with "_" where pages write "&".
std::string MnemonicLabel(const std::string& label) {
  std::string text;
  // A literal '_' is doubled, "&&" becomes a single '&', and any other '&' becomes '_'. For
  // example, "&File" becomes "_File", "Fish && Chips" becomes "Fish & Chips", and "a_b" becomes
  // "a__b".
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_') {
      text += "__";
    } else if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      text += '&';
      ++i;
    } else {
      text += label[i] == '&' ? '_' : label[i];
    }
  }
  return text;
}

GdkModifierType Modifiers(const TAccelerator& key) {
  // GDK names Alt as MOD1 and Super as SUPER.
  return static_cast<GdkModifierType>((key.ctrl ? GDK_CONTROL_MASK : 0) | (key.alt ? GDK_MOD1_MASK : 0) |
                                      (key.shift ? GDK_SHIFT_MASK : 0) | (key.super ? GDK_SUPER_MASK : 0));
}

unsigned XModifiers(const TAccelerator& key) {
  // These are the same keys as X modifier bits, with Alt as Mod1 and Super taken as Mod4.
  return (key.ctrl ? ControlMask : 0) | (key.alt ? Mod1Mask : 0) | (key.shift ? ShiftMask : 0) |
         (key.super ? Mod4Mask : 0);
}

// Caps Lock and Num Lock change the state a key arrives with: a grab covers each.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

bool IsX11() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

// Whether an XEmbed notification area runs on the X display.
bool HasXEmbedTray() {
  if (!IsX11()) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // The tray selection is per screen, so it is _NET_SYSTEM_TRAY_S0 on screen 0. If that selection
  // has an owner, a tray is running.
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != 0;
}

// A menu this program made and keeps a reference to (the indicator and
// GTK keep their own).
GtkWidget* KeptMenu(GtkWidget* menu) { return GTK_WIDGET(g_object_ref_sink(menu)); }
// Destroys the menu, drops this program's own reference and leaves the pointer null, so a second
// call does nothing.
void DropMenu(GtkWidget*& menu) {
  if (!menu) return;
  gtk_widget_destroy(menu);
  g_object_unref(std::exchange(menu, nullptr));
}

}  // namespace

// The notification area's item (StatusNotifierItem, through AppIndicator).
struct TGtkDesktopSystem::TTray {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  // The item is set passive before the indicator is released.
  ~TTray() {
    if (indicator) {
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator);
    }
    DropMenu(menu);
  }
};

TGtkDesktopSystem::TGtkDesktopSystem(GtkWindow* window, GtkBox* box, ustring appId, ustring appName,
                                     std::vector<uint8_t> iconPng)
    : window_(window),
      box_(box),
      appId_(std::move(appId)),
      appName_(std::move(appName)),
      iconPng_(iconPng.begin(), iconPng.end()) {
  // Icons the desktop reads by path: in the user's runtime folder, this process's own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // If XDG_RUNTIME_DIR is not absolute, the temporary folder is used instead. The process id keeps
  // two running copies apart, for example <runtime>/<appId>-icons-1234.
  iconFolder_ = std::string(runtime && *runtime == '/' ? runtime : g_get_tmp_dir()) + "/" + Utf16ToUtf8(appId_) +
                "-icons-" + std::to_string(getpid());
}

TGtkDesktopSystem::~TGtkDesktopSystem() {
  // Teardown runs in this order: the tray, then the shortcut grabs and key filter, the menus, the
  // bus subscription, and finally the icon files and their folder.
  tray_.reset();
  for (const TAccelerator& key : shortcuts_) Grab(key, false);
  if (filtering_) gdk_window_remove_filter(nullptr, KeyFilter, this);
  DropMenu(popup_);
  // The bar's items watch its keys: they go first.
  if (menuBar_) gtk_widget_destroy(menuBar_);
  if (menuKeys_) {
    gtk_window_remove_accel_group(window_, menuKeys_);
    g_object_unref(menuKeys_);
  }
  if (bus_) {
    if (notificationSignals_) g_dbus_connection_signal_unsubscribe(bus_, notificationSignals_);
    g_object_unref(bus_);
  }
  // Icons are numbered tray-0, tray-1 and so on, up to the count IconFile handed out. rmdir
  // succeeds only once the folder is empty.
  for (int i = 0; i < iconFiles_; ++i) std::remove((iconFolder_ + "/tray-" + std::to_string(i) + ".png").c_str());
  rmdir(iconFolder_.c_str());
}

// --- What the desktop has ------------------------------------------------------

GDBusConnection* TGtkDesktopSystem::SessionBus() {
  // The bus is tried only once, so a failed connection stays failed for this object.
  if (busTried_) return bus_;
  busTried_ = true;
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  // The subscription matches any member of the notification interface from that sender and path,
  // so both ActionInvoked and NotificationClosed reach OnBusSignal.
  if (bus_)
    notificationSignals_ =
        g_dbus_connection_signal_subscribe(bus_, kNotifications, kNotifications, nullptr, kNotificationsPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, OnBusSignal, this, nullptr);
  return bus_;
}

bool TGtkDesktopSystem::HasBusName(const char* name) {
  GDBusConnection* bus = SessionBus();
  if (!bus) return false;
  // Asks the bus daemon whether anyone owns the name, waiting at most 2000 ms. No reply counts as
  // not owned.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool TGtkDesktopSystem::TrayLibraryLoaded() {
  // A negative value means the library has not been tried yet. The result is kept as 1 or 0, so
  // the library is probed once.
  if (trayLibrary_ < 0) trayLibrary_ = dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_GLOBAL) ? 1 : 0;
  return trayLibrary_ == 1;
}

std::string TGtkDesktopSystem::Unsupported(TDesktopFeature feature) {
  // An empty string means the feature works. Otherwise the text says why it does not. Autostart
  // and menus are always offered.
  switch (feature) {
    case TDesktopFeature::Autostart:
    case TDesktopFeature::Menu:
      return {};
    case TDesktopFeature::Shortcuts:
      return IsX11() ? std::string() : "Global shortcuts are not available on Wayland";
    case TDesktopFeature::Tray:
      if (!TrayLibraryLoaded()) return "The tray icon needs libayatana-appindicator3-1, which is not installed";
      // Either kind of tray host will do: a StatusNotifierWatcher on the bus or an XEmbed tray on
      // X.
      return HasBusName(kTrayWatcher) || HasXEmbedTray()
                 ? std::string()
                 : "This desktop shows no tray icons (no StatusNotifierItem host or system tray runs)";
    case TDesktopFeature::Notifications:
      return HasBusName(kNotifications) ? std::string() : "This desktop runs no notification service";
  }
  return "Not available";
}

// --- Menus -------------------------------------------------------------------------

void TGtkDesktopSystem::OnActivate(GtkMenuItem*, gpointer data) {
  try {
    // data is the TCommand stored in commands_ when the item was built. It stays valid until that
    // source's list is cleared.
    const auto* command = static_cast<const TCommand*>(data);
    command->owner->Choose(*command);
  } catch (...) {
    // Nothing may leave a GLib signal handler.
  }
}

void TGtkDesktopSystem::Choose(const TCommand& command) {
  // One item can raise both an edit role and its id. An item with neither is taken as the tray
  // click.
  if (command.role != TMenuRole::None && events_.editRole) events_.editRole(command.role);
  if (!command.id.empty() && events_.menu) events_.menu(command.id, command.source);
  if (command.id.empty() && command.role == TMenuRole::None && events_.trayClick) events_.trayClick();
}

GtkWidget* TGtkDesktopSystem::BuildMenu(const std::vector<TMenuItem>& items, bool bar, TMenuSource source,
                                        GtkAccelGroup* keys) {
  GtkWidget* menu = bar ? gtk_menu_bar_new() : gtk_menu_new();
  for (const TMenuItem& item : items) {
    if (item.separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    const std::string label = MnemonicLabel(item.label);
    // Only a checked item is made as a check item. An unchecked one becomes a plain item.
    GtkWidget* entry = item.checked ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                    : gtk_menu_item_new_with_mnemonic(label.c_str());
    if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), TRUE);
    gtk_widget_set_sensitive(entry, item.enabled);
    if (!item.submenu.empty()) {
      // A submenu shares the source and the key group, so its commands join the same list.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), BuildMenu(item.submenu, false, source, keys));
    } else {
      // Each command lives in its own unique_ptr, so its address stays put as the vector grows and
      // can serve as the signal's data.
      auto& list = commands_[static_cast<int>(source)];
      list.push_back(std::make_unique<TCommand>(TCommand{this, item.id, source, item.role}));
      g_signal_connect(entry, "activate", G_CALLBACK(OnActivate), list.back().get());
      if (item.accelerator) {
        // The key name is turned into a GDK keyval, used both for the accelerator and for the
        // label.
        const guint key = gdk_keyval_from_name(item.accelerator->gdkKeyName);
        // An edit action's keys stay the page's own: its item only shows them.
        if (keys && item.role == TMenuRole::None)
          gtk_widget_add_accelerator(entry, "activate", keys, key, Modifiers(*item.accelerator), GTK_ACCEL_VISIBLE);
        else if (GtkWidget* text = gtk_bin_get_child(GTK_BIN(entry)); GTK_IS_ACCEL_LABEL(text))
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(text), key, Modifiers(*item.accelerator));
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  // The menu is shown at once, but a popup or indicator menu still appears only when it is opened.
  gtk_widget_show_all(menu);
  return menu;
}

void TGtkDesktopSystem::SetWindowMenu(const std::vector<TMenuItem>& menus) {
  // The old bar and its key group go before the commands they point at are cleared.
  if (menuBar_) gtk_widget_destroy(std::exchange(menuBar_, nullptr));
  if (menuKeys_) {
    gtk_window_remove_accel_group(window_, menuKeys_);
    g_object_unref(std::exchange(menuKeys_, nullptr));
  }
  commands_[static_cast<int>(TMenuSource::Window)].clear();
  // An empty list leaves the window with no menu bar.
  if (menus.empty()) return;
  // The window's keys reach its menu's shortcuts before the page sees them.
  menuKeys_ = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, menuKeys_);
  menuBar_ = BuildMenu(menus, true, TMenuSource::Window, menuKeys_);
  // The bar is packed, then moved to position 0, so it sits first in the box.
  gtk_box_pack_start(box_, menuBar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box_, menuBar_, 0);
}

void TGtkDesktopSystem::PopupMenu(const std::vector<TMenuItem>& items) {
  // Only one popup exists at a time, so the previous one and its commands are dropped.
  DropMenu(popup_);
  commands_[static_cast<int>(TMenuSource::Popup)].clear();
  // This program keeps a reference to the popup, so it lasts until the next popup or until
  // destruction.
  popup_ = KeptMenu(BuildMenu(items, false, TMenuSource::Popup, nullptr));
  gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(window_), nullptr);
  // The page's call is no input event GTK could place the menu by: it
  // opens where the pointer is over the window.
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window that is not yet realized has no GdkWindow, and the menu is not shown then.
  if (!window) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  // This is a 1×1 rectangle at the pointer. Without a pointer device it stays at the window's
  // top-left corner.
  GdkRectangle at{0, 0, 1, 1};
  if (pointer) gdk_window_get_device_position(window, pointer, &at.x, &at.y, nullptr);
  // A press of the pointer stands for the event it did not come from: the
  // menu takes the pointer and the keys with it.
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  // The event holds its own reference to the window, which gdk_event_free releases with it.
  press->button.window = GDK_WINDOW(g_object_ref(window));
  press->button.time = GDK_CURRENT_TIME;
  // Button 3 is the secondary button.
  press->button.button = 3;
  if (pointer) gdk_event_set_device(press, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(popup_), window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
  gdk_event_free(press);
}

// --- The tray ------------------------------------------------------------------------

std::string TGtkDesktopSystem::IconFile(const std::string& bytes) {
  // Decodes any image format GdkPixbuf can read and saves it again as PNG, so the desktop always
  // gets a PNG file.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool read =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  gchar* png = nullptr;
  gsize size = 0;
  const bool saved = picture && gdk_pixbuf_save_to_buffer(picture, &png, &size, "png", nullptr, nullptr);
  // A failed write leaves the loader open, so it is closed before being released.
  if (!read) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (!saved) return {};
  // Each call takes the next number, and earlier files stay in place until the destructor removes
  // them all.
  const std::string name = "tray-" + std::to_string(iconFiles_++);
  const bool written = WriteWhole(iconFolder_ + "/" + name + ".png", std::string(png, size));
  g_free(png);
  // The name is returned without folder or extension, because the indicator looks icons up by name
  // in iconFolder_.
  return written ? name : std::string();
}

void TGtkDesktopSystem::ShowTray(const TTraySettings& settings) {
  // With no bytes of its own, the tray uses the app's icon. Only unreadable bytes given by the
  // caller are refused. An unusable app icon falls back to the theme's program icon.
  const std::string icon = IconFile(settings.iconBytes.empty() ? iconPng_ : settings.iconBytes);
  if (icon.empty() && !settings.iconBytes.empty())
    throw EDesktopRefused("The icon cannot be read as an icon or PNG image");
  // The indicator is made once, and later calls update it.
  if (!tray_) {
    tray_ = std::make_unique<TTray>();
    // Without a picture of its own the app shows the theme's program icon.
    tray_->indicator =
        app_indicator_new(Utf16ToUtf8(appId_).c_str(), icon.empty() ? "application-x-executable" : icon.c_str(),
                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  }
  AppIndicator* indicator = tray_->indicator;
  // This folder lets the indicator find tray-N.png by its name.
  app_indicator_set_icon_theme_path(indicator, iconFolder_.c_str());
  const std::string tooltip = Utf16ToUtf8(settings.tooltip.empty() ? appName_ : settings.tooltip);
  if (!icon.empty()) app_indicator_set_icon_full(indicator, icon.c_str(), tooltip.c_str());
  app_indicator_set_title(indicator, tooltip.c_str());
  // An indicator opens its menu on a click: the menu's first item, the
  // app's name, is the click (and the middle click is that item).
  auto& commands = commands_[static_cast<int>(TMenuSource::Tray)];
  commands.clear();
  std::vector<TMenuItem> items;
  TMenuItem click;
  click.label = Utf16ToUtf8(appName_);
  items.push_back(click);
  if (!settings.menu.empty()) {
    items.push_back(TMenuItem{});
    items.back().separator = true;
    items.insert(items.end(), settings.menu.begin(), settings.menu.end());
  }
  GtkWidget* menu = KeptMenu(BuildMenu(items, false, TMenuSource::Tray, nullptr));
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  // The list always holds the name item pushed above, so its first entry exists.
  app_indicator_set_secondary_activate_target(indicator, GTK_WIDGET(children->data));
  g_list_free(children);
  // The old menu is dropped only after the indicator holds the new one.
  DropMenu(tray_->menu);
  tray_->menu = menu;
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
}

void TGtkDesktopSystem::HideTray() {
  // Destroying TTray sets the item passive and releases it along with its menu.
  tray_.reset();
  commands_[static_cast<int>(TMenuSource::Tray)].clear();
}

// --- Notifications ----------------------------------------------------------------

void TGtkDesktopSystem::ShowNotification(const ustring& title, const ustring& body) {
  GDBusConnection* bus = SessionBus();
  if (!bus) throw EDesktopRefused("This desktop runs no notification service");
  // The app's picture, written once for all its notifications.
  if (notificationIcon_.empty() && !iconPng_.empty()) {
    // The file is written only once. If writing fails, a later call tries again.
    const std::string icon = IconFile(iconPng_);
    if (!icon.empty()) notificationIcon_ = iconFolder_ + "/" + icon + ".png";
  }
  const std::string& iconPath = notificationIcon_;
  // "default" is the action a click on the notification's body invokes, and "Open" is its label.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The desktop-entry hint ties the notification to the app's .desktop file by id.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(Utf16ToUtf8(appId_).c_str()));
  GError* error = nullptr;
  // The arguments are: app name, 0 to replace no earlier notification, icon path, title, body,
  // actions, hints, and -1 for the server's default timeout.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kNotifications, kNotificationsPath, kNotifications, "Notify",
      g_variant_new("(susssasa{sv}i)", Utf16ToUtf8(appName_).c_str(), 0u, iconPath.c_str(), Utf16ToUtf8(title).c_str(),
                    Utf16ToUtf8(body).c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!reply) {
    const std::string why = error ? error->message : "no answer";
    if (error) g_error_free(error);
    throw EDesktopRefused("The desktop's notification service refused the notification: " + why);
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  // Ids are kept, so only this program's notifications later raise the window.
  notifications_.insert(id);
}

void TGtkDesktopSystem::OnBusSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                    GVariant* parameters, gpointer self) {
  try {
    static_cast<TGtkDesktopSystem*>(self)->OnNotificationSignal(signal, parameters);
  } catch (...) {
    // Nothing may leave a GLib signal handler.
  }
}

void TGtkDesktopSystem::OnNotificationSignal(const char* signal, GVariant* parameters) {
  const std::string name = signal;
  // Signals for other programs' notifications also arrive, so only ids in notifications_ are acted
  // on.
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (!notifications_.count(id) || std::string(action) != "default") return;
    // A hidden window is shown first and then raised.
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    if (events_.notificationClick) events_.notificationClick();
  } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    // Erasing an id that was never stored does nothing.
    notifications_.erase(id);
  }
}

// --- Global shortcuts ----------------------------------------------------------------

bool TGtkDesktopSystem::Grab(const TAccelerator& key, bool grab) {
  GdkDisplay* display = gdk_display_get_default();
  // Keys can be grabbed on the root window only under X11.
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // A key the keyboard map lacks has no keycode, so it cannot be grabbed.
  const KeyCode code = XKeysymToKeycode(x, gdk_keyval_from_name(key.gdkKeyName));
  if (!code) return false;
  const Window root = DefaultRootWindow(x);
  // X reports a grab conflict as a delayed error. The trap together with XSync collects it here
  // instead of letting it reach GDK's error handler.
  gdk_x11_display_error_trap_push(display);
  for (const unsigned lock : kLockVariants) {
    if (grab)
      XGrabKey(x, code, XModifiers(key) | lock, root, False, GrabModeAsync, GrabModeAsync);
    else
      XUngrabKey(x, code, XModifiers(key) | lock, root);
  }
  XSync(x, False);
  // Releasing always reports success.
  if (gdk_x11_display_error_trap_pop(display) == 0 || !grab) return true;
  // Another program holds it: what this one did get is given back.
  gdk_x11_display_error_trap_push(display);
  for (const unsigned lock : kLockVariants) XUngrabKey(x, code, XModifiers(key) | lock, root);
  XSync(x, False);
  gdk_x11_display_error_trap_pop_ignored(display);
  return false;
}

GdkFilterReturn TGtkDesktopSystem::KeyFilter(GdkXEvent* native, GdkEvent*, gpointer self) {
  try {
    auto* system = static_cast<TGtkDesktopSystem*>(self);
    const auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
    Display* x = event->xkey.display;
    if (event->xkey.window != DefaultRootWindow(x)) return GDK_FILTER_CONTINUE;
    // The lock bits are stripped, so the state compares equal to the plain modifiers each grab was
    // made with.
    const unsigned state = event->xkey.state & ~(LockMask | Mod2Mask);
    for (const TAccelerator& key : system->shortcuts_) {
      if (XKeysymToKeycode(x, gdk_keyval_from_name(key.gdkKeyName)) != event->xkey.keycode || state != XModifiers(key))
        continue;
      if (system->events_.shortcut) system->events_.shortcut(key);
      // The key event is consumed, so it goes no further.
      return GDK_FILTER_REMOVE;
    }
  } catch (...) {
    // Nothing may leave a GDK filter.
  }
  return GDK_FILTER_CONTINUE;
}

void TGtkDesktopSystem::RegisterShortcut(const TAccelerator& accelerator) {
  if (!Grab(accelerator, true))
    throw EDesktopRefused("The shortcut " + accelerator.Text() +
                          " is in use by another program (or by the desktop): choose another one");
  shortcuts_.push_back(accelerator);
  // The filter is added only on the first shortcut, because exchange returns the flag's old value.
  if (!std::exchange(filtering_, true)) gdk_window_add_filter(nullptr, KeyFilter, this);
}

void TGtkDesktopSystem::UnregisterShortcut(const TAccelerator& accelerator) {
  for (auto it = shortcuts_.begin(); it != shortcuts_.end(); ++it) {
    // Only the first matching entry is released. A key that was never registered is ignored.
    if (!(*it == accelerator)) continue;
    Grab(accelerator, false);
    shortcuts_.erase(it);
    return;
  }
}

// --- Start at login ------------------------------------------------------------------

std::string TGtkDesktopSystem::EntryPath() const {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // XDG_CONFIG_HOME counts only when it is absolute. Otherwise $HOME/.config is used.
  const std::string folder = config && *config == '/' ? config : std::string(home ? home : "") + "/.config";
  return folder + "/autostart/" + DesktopFileName(appId_);
}

void TGtkDesktopSystem::EnableAutostart(const std::vector<ustring>& args) {
  // Each argument is quoted for the Exec line by DesktopExecArgument.
  std::string exec = DesktopExecArgument(ProgramPath());
  for (const ustring& arg : args) exec += " " + DesktopExecArgument(Utf16ToUtf8(arg));
  std::ostringstream entry;
  entry << "[Desktop Entry]\nType=Application\nName=" << Utf16ToUtf8(appName_) << "\nExec=" << exec
        << "\nX-GNOME-Autostart-enabled=true\n";
  const std::string path = EntryPath();
  if (!WriteWhole(path, entry.str()))
    throw EDesktopRefused("The program cannot be set to start at login: " + path + " cannot be written");
}

void TGtkDesktopSystem::DisableAutostart() {
  const std::string path = EntryPath();
  // A missing entry already means start at login is off, so ENOENT is not an error.
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    throw EDesktopRefused("The program's start at login cannot be removed: " + path);
}

bool TGtkDesktopSystem::AutostartEnabled() {
  // Only an entry that starts this program counts: a copy elsewhere has its own.
  std::ifstream file(EntryPath());
  const std::string program = "Exec=" + DesktopExecArgument(ProgramPath());
  for (std::string line; std::getline(file, line);)
    if (line.rfind(program, 0) == 0 && (line.size() == program.size() || line[program.size()] == ' ')) return true;
  return false;
}

}  // namespace vantrel
