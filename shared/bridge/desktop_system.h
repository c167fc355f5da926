#pragma once
// What the desktop calls (tray, menus, notifications, global shortcuts,
// start at login) need from the system. Each program supplies its own;
// tests supply a fake. Every method runs on the UI thread; one that the
// system refuses throws EDesktopRefused with a text for the page.
#include <functional>
#include <string>
#include <vector>

#include "shared/base/errors.h"
#include "shared/base/ustring.h"
#include "shared/bridge/menu_items.h"

namespace vantrel {

class EDesktopRefused : public EVantrelError {
 public:
  using EVantrelError::EVantrelError;
};

enum class TDesktopFeature { Tray, Menu, Notifications, Shortcuts, Autostart };

struct TTraySettings {
  ustring tooltip;
  std::string iconBytes;  // an .ico or .png file; empty: the program's own icon
  std::vector<TMenuItem> menu;
};

// Where a menu choice was made.
enum class TMenuSource { Tray, Window, Popup };

// What the system reports, on the UI thread.
struct TDesktopEvents {
  std::function<void()> trayClick;
  std::function<void(const std::string& id, TMenuSource source)> menu;
  std::function<void(TMenuRole role)> editRole;  // acts on the page
  std::function<void()> notificationClick;       // after the window came forward
  std::function<void(const TAccelerator& accelerator)> shortcut;
};

class IDesktopSystem {
 public:
  virtual ~IDesktopSystem() = default;
  virtual void SetEvents(TDesktopEvents events) = 0;
  // Why this desktop lacks the feature; empty when it has it.
  virtual std::string Unsupported(TDesktopFeature feature) = 0;
  // Shows the icon, or changes the one shown.
  virtual void ShowTray(const TTraySettings& settings) = 0;
  virtual void HideTray() = 0;
  // The window's menu bar; no items: none.
  virtual void SetWindowMenu(const std::vector<TMenuItem>& menus) = 0;
  // A context menu at the pointer; its choice arrives as an event.
  virtual void PopupMenu(const std::vector<TMenuItem>& items) = 0;
  virtual void ShowNotification(const ustring& title, const ustring& body) = 0;
  // A shortcut that answers while other programs have the focus.
  virtual void RegisterShortcut(const TAccelerator& accelerator) = 0;
  virtual void UnregisterShortcut(const TAccelerator& accelerator) = 0;
  // Starts the program, with `args`, when the user logs in.
  virtual void EnableAutostart(const std::vector<ustring>& args) = 0;
  virtual void DisableAutostart() = 0;
  virtual bool AutostartEnabled() = 0;
};

}  // namespace vantrel
