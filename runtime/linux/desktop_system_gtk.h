#pragma once
// The desktop services of the Linux program. Start at login is an XDG
// autostart entry; the tray, menus, notifications and global shortcuts are
// not built for Linux yet, and say so (isSupported() is false).
#include "shared/bridge/desktop_system.h"

namespace vantrel {

class TGtkDesktopSystem : public IDesktopSystem {
 public:
  TGtkDesktopSystem(ustring appId, ustring appName) : appId_(std::move(appId)), appName_(std::move(appName)) {}

  void SetEvents(TDesktopEvents) override {}
  std::string Unsupported(TDesktopFeature feature) override;
  void ShowTray(const TTraySettings&) override { Refuse(TDesktopFeature::Tray); }
  void HideTray() override {}
  void SetWindowMenu(const std::vector<TMenuItem>&) override { Refuse(TDesktopFeature::Menu); }
  void PopupMenu(const std::vector<TMenuItem>&) override { Refuse(TDesktopFeature::Menu); }
  void ShowNotification(const ustring&, const ustring&) override { Refuse(TDesktopFeature::Notifications); }
  void RegisterShortcut(const TAccelerator&) override { Refuse(TDesktopFeature::Shortcuts); }
  void UnregisterShortcut(const TAccelerator&) override {}
  void EnableAutostart(const std::vector<ustring>& args) override;
  void DisableAutostart() override;
  bool AutostartEnabled() override;

 private:
  [[noreturn]] void Refuse(TDesktopFeature feature) { throw EDesktopRefused(Unsupported(feature)); }
  // ~/.config/autostart/<ID>.desktop (or under $XDG_CONFIG_HOME).
  std::string EntryPath() const;
  ustring appId_, appName_;
};

}  // namespace vantrel
