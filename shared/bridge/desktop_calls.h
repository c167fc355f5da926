#pragma once
// vtl.tray, vtl.menu, vtl.notifications, vtl.shortcuts and vtl.autostart as
// the page calls them: arguments read and checked, then handed to the
// desktop system; what the system reports goes to the page as events
// ({event: "trayClick" | "menu" | "notificationClick" | "shortcut"}).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/bridge/bridge_functions.h"
#include "shared/bridge/bridge_members.h"
#include "shared/bridge/desktop_system.h"

namespace vantrel {

struct TDesktopCallsSetup {
  IDesktopSystem* system = nullptr;
  // An app file's bytes by its path in the app's folder; nothing when the
  // package has no such file; throws EVantrelError when it cannot be read
  // or holds more than `limit` bytes.
  std::function<std::optional<std::string>(const std::string& path, size_t limit)> readAppFile;
  // Hands JSON to the page as an event.
  std::function<void(const std::string& json)> postEvent;
  // Runs an edit action on the page.
  std::function<void(TMenuRole role)> editRole;
};

class TDesktopCalls {
 public:
  static constexpr size_t kMaxIconSize = 1u << 20;
  static constexpr size_t kMaxShortcuts = 32;
  static constexpr size_t kMaxTooltipLength = 127;  // what the notification area shows
  static constexpr size_t kMaxNotificationTitle = 63;
  static constexpr size_t kMaxNotificationBody = 255;

  explicit TDesktopCalls(TDesktopCallsSetup setup);
  // Releases the shortcuts and takes the icon away.
  ~TDesktopCalls();
  TDesktopCalls(const TDesktopCalls&) = delete;
  TDesktopCalls& operator=(const TDesktopCalls&) = delete;

  // True when `function` is one of these calls: `answer` then holds its
  // result as JSON. Throws ECallFailed with the text the page is refused with.
  bool Run(TBridgeFunction function, const TBridgeObject& data, std::string& answer);

 private:
  void CheckSupported(TDesktopFeature feature) const;
  std::string ShowTray(const TBridgeObject& data);
  std::string RegisterShortcut(const TBridgeObject& data);
  std::string UnregisterShortcut(const TBridgeObject& data);
  void UnregisterAll();

  TDesktopCallsSetup setup_;
  std::vector<TAccelerator> shortcuts_;
  bool trayShown_ = false;
};

// The arguments a page gives as a JSON array of strings (at most 32, each
// at most 1024 characters, no line breaks or NUL); throws ECallFailed.
std::vector<ustring> ReadArgumentList(std::string_view json);

}  // namespace vantrel
