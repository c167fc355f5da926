#pragma once
// What the main window of either program sets up alike between the host
// form and the bridge: the form's settings, the app's origins and which
// documents are its own, the bridge's services and arguments, file
// transfers, the start page. What belongs to the window (its title, closing,
// failures) each window wires itself.
#include <functional>
#include <vector>

#include "runtime/main_window_config.h"
#include "runtime/startup_values.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/bridge/desktop_system.h"
#include "shared/hosting/browser_form_core.h"
#include "shared/update/update_system.h"

namespace vantrel {

struct THostWiring {
  TStartupValues& values;
  const TMainWindowConfig& config;
  // The app lives at https://app.localhost (else file:///).
  bool secureOrigin = false;
  // What the program was started with.
  std::vector<ustring> args;
  IBridgeServices& services;
  IBridgeMainWindow& window;
  // The updater's system (none: the updater is off), how work reaches the
  // UI thread from another, and how the program ends for a restart.
  IUpdateSystem* updateSystem = nullptr;
  std::function<void(std::function<void()>)> runOnUiThread;
  std::function<void()> endProgram;
  // The desktop's tray, menus, notifications, shortcuts and start at login
  // (none: those calls are refused).
  IDesktopSystem* desktop = nullptr;
};

void WireHostAndBridge(TBrowserFormCore& form, TBrowserExternalModule& bridge, const THostWiring& wiring);

}  // namespace vantrel
