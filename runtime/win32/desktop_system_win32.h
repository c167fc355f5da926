#pragma once
// The desktop services of the Windows program: the notification area's
// icon with its menu and notifications (Shell_NotifyIcon), the window's
// menu bar and its keys, context menus, global shortcuts (RegisterHotKey)
// and start at login (the user's Run key). It answers its own messages of
// the main window, which hands them over first.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "shared/bridge/desktop_system.h"

namespace vantrel {

class TWin32DesktopSystem : public IDesktopSystem {
 public:
  // The icon's messages to the window, and a shown context menu's.
  static constexpr UINT kTrayMessage = WM_APP + 0x31;
  static constexpr UINT kPopupMessage = WM_APP + 0x32;
  static constexpr UINT kTrayIconId = 1;

  TWin32DesktopSystem(HWND window, ustring appId, ustring appName);
  // Takes the icon away and releases every shortcut.
  ~TWin32DesktopSystem() override;
  TWin32DesktopSystem(const TWin32DesktopSystem&) = delete;
  TWin32DesktopSystem& operator=(const TWin32DesktopSystem&) = delete;

  // A message of the main window; true (with its result) when it was this
  // system's.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A key pressed in the window: true when it was a shortcut of the
  // window's menu, whose choice then went to the page.
  bool TranslateMenuKey(const MSG& key);

  void SetEvents(TDesktopEvents events) override { events_ = std::move(events); }
  std::string Unsupported(TDesktopFeature) override { return {}; }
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

 private:
  struct TCommand {
    std::string id;
    TMenuSource source;
    TMenuRole role;
  };
  using UniqueMenu = win32::UniqueResource<win32::ZeroIsNone<HMENU, &DestroyMenu>>;
  using UniqueAccelerators = win32::UniqueResource<win32::ZeroIsNone<HACCEL, &DestroyAcceleratorTable>>;

  // A menu of `items`; its commands join `commands_` under `source`.
  HMENU BuildMenu(const std::vector<TMenuItem>& items, bool popup, TMenuSource source, std::vector<ACCEL>* keys);
  void ForgetCommands(TMenuSource source);
  // Shows `items` at the pointer and reports the choice.
  void TrackMenu(const std::vector<TMenuItem>& items, TMenuSource source);
  void Choose(UINT command);
  // Adds or changes the icon; `forNotification`: shown only for one.
  bool PutIcon(bool adding);
  void RemoveIcon();
  void BringWindowForward();
  void OnTrayMessage(UINT event);

  HWND window_;
  ustring appId_, appName_;
  TDesktopEvents events_;
  std::map<UINT, TCommand> commands_;
  UINT nextCommand_ = 0x8000;
  // The icon: shown for the page (tray_) or only while a notification shows.
  std::vector<TMenuItem> trayMenu_;
  ustring tooltip_;
  win32::UniqueIcon customIcon_;
  win32::UniqueIcon programIcon_;
  bool iconShown_ = false;
  bool trayWanted_ = false;
  UINT taskbarCreated_ = 0;
  UniqueMenu windowMenu_;
  UniqueAccelerators windowKeys_;
  std::vector<TMenuItem> pendingPopup_;
  std::map<std::string, int> hotkeys_;  // accelerator text -> id
  int nextHotkey_ = 1;
};

}  // namespace vantrel
