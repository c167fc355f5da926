#pragma once
// The desktop services of the Linux program: the window's menu bar and
// context menus (GTK), notifications (the desktop's notification service
// over D-Bus), global shortcuts (a key grab on the X display; Wayland has
// none), start at login (an XDG autostart entry) and the tray icon.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/bridge/desktop_system.h"

namespace vantrel {

class TGtkDesktopSystem : public IDesktopSystem {
 public:
  // `window` holds `box`, whose first child the menu bar becomes.
  // `iconPng`: the app's own icon (the package's), for the tray and notifications.
  TGtkDesktopSystem(GtkWindow* window, GtkBox* box, ustring appId, ustring appName, std::vector<uint8_t> iconPng);
  // Releases every shortcut and takes the menus and notifications' signals away.
  ~TGtkDesktopSystem() override;
  TGtkDesktopSystem(const TGtkDesktopSystem&) = delete;
  TGtkDesktopSystem& operator=(const TGtkDesktopSystem&) = delete;

  void SetEvents(TDesktopEvents events) override { events_ = std::move(events); }
  std::string Unsupported(TDesktopFeature feature) override;
  void ShowTray(const TTraySettings& settings) override;
  void HideTray() override;
  void SetWindowMenu(const std::vector<TMenuItem>& menus) override;
  void PopupMenu(const std::vector<TMenuItem>& items) override;
  void ShowNotification(const ustring& title, const ustring& body) override;
  void RegisterShortcut(const TAccelerator& accelerator) override;
  void UnregisterShortcut(const TAccelerator& accelerator) override;
  void EnableAutostart(const std::vector<ustring>& args) override;
  void DisableAutostart() override;
  bool AutostartEnabled() override;

  // What a menu item reports when chosen (owned here, handed to GTK's signals).
  struct TCommand {
    TGtkDesktopSystem* owner;
    std::string id;
    TMenuSource source;
    TMenuRole role;
  };

 private:
  GtkWidget* BuildMenu(const std::vector<TMenuItem>& items, bool bar, TMenuSource source, GtkAccelGroup* keys);
  void Choose(const TCommand& command);
  static void OnActivate(GtkMenuItem*, gpointer command);
  static void OnBusSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                          GVariant* parameters, gpointer self);
  // The icon as a PNG file of its own (a new name for each picture, which
  // the desktop then loads again); empty when it cannot be read.
  std::string IconFile(const std::string& bytes);
  bool HasBusName(const char* name);
  // The tray's library, loaded at its first use (the program starts without it).
  bool TrayLibraryLoaded();
  std::string EntryPath() const;
  void OnNotificationSignal(const char* signal, GVariant* parameters);
  GDBusConnection* SessionBus();
  // The X grab of a shortcut; false when another program holds it.
  bool Grab(const TAccelerator& accelerator, bool grab);
  static GdkFilterReturn KeyFilter(GdkXEvent* event, GdkEvent*, gpointer self);
  struct TTray;

  GtkWindow* window_;
  GtkBox* box_;
  ustring appId_, appName_;
  std::string iconPng_;
  std::string iconFolder_;
  int iconFiles_ = 0;
  std::string notificationIcon_;  // its path, once written
  TDesktopEvents events_;
  std::vector<std::unique_ptr<TCommand>> commands_[3];  // by source
  GtkWidget* menuBar_ = nullptr;
  GtkAccelGroup* menuKeys_ = nullptr;
  GtkWidget* popup_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  bool busTried_ = false;
  guint notificationSignals_ = 0;
  std::set<uint32_t> notifications_;  // shown and not closed yet
  std::vector<TAccelerator> shortcuts_;
  bool filtering_ = false;
  std::unique_ptr<TTray> tray_;
  int trayLibrary_ = -1;  // not tried yet
};

}  // namespace vantrel
