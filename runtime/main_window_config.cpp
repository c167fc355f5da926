/*
 * Reads the main window's settings from the configuration and picks the page it opens.
 * TSizeConstraints keeps its minimum and maximum consistent whenever either is set. A value of
 * zero or less means no bound.
 */
#include "runtime/main_window_config.h"

#include "shared/config/config_keys.h"
#include "shared/hosting/app_origin.h"

#include <vector>

#include "runtime/startup_values.h"
#include "shared/config/mem_ini_file.h"

namespace vantrel {

// A bounded maximum below the minimum pulls the minimum down. For example, min 800 with max 600
// set becomes 600/600.
void TSizeConstraints::SetMaxWidth(int value) {
  FMaxWidth = value;
  if (value > 0 && value < FMinWidth) FMinWidth = value;
}
void TSizeConstraints::SetMaxHeight(int value) {
  FMaxHeight = value;
  if (value > 0 && value < FMinHeight) FMinHeight = value;
}
// A minimum above a bounded maximum pushes the maximum up.
void TSizeConstraints::SetMinWidth(int value) {
  FMinWidth = value;
  if (FMaxWidth > 0 && value > FMaxWidth) FMaxWidth = value;
}
void TSizeConstraints::SetMinHeight(int value) {
  FMinHeight = value;
  if (FMaxHeight > 0 && value > FMaxHeight) FMaxHeight = value;
}

// Bounds of zero or less are ignored. The maximum is applied last, so it wins. For example,
// Clamp(50, 100, 80) returns 80.
int TSizeConstraints::Clamp(int value, int minimum, int maximum) {
  if (minimum > 0 && value < minimum) value = minimum;
  if (maximum > 0 && value > maximum) value = maximum;
  return value;
}

TMainWindowConfig ReadMainWindowConfig(const TMemIniFile& ini) {
  // A negative size reads as the default.
  const auto size = [&](const char* key) {
    const int value = ConfigInteger(ini, key);
    return value < 0 ? ConfigDefaultInteger(key) : value;
  };
  TMainWindowConfig config;
  config.AllowDebug = ConfigBool(ini, "AllowDebug");
  config.AllowContextMenu = ConfigBool(ini, "AllowContextMenu");
  config.Width = size("Width");
  config.Height = size("Height");
  // The maximums are set before the minimums, so a minimum wins any conflict. For example, Min 900
  // with Max 600 ends at 900/900.
  config.Constraints.SetMaxWidth(size("MaxWidth"));
  config.Constraints.SetMaxHeight(size("MaxHeight"));
  config.Constraints.SetMinWidth(size("MinWidth"));
  config.Constraints.SetMinHeight(size("MinHeight"));
  config.FullScreen = ConfigInteger(ini, "WindowStyle") == 1;
  config.BorderStyle = BorderStyleFromConfig(ConfigInteger(ini, "WindowBorder"));
  config.StayOnTop = ConfigInteger(ini, "WindowOrder") == 1;
  return config;
}

ustring MainWindowStartPage(const std::vector<ustring>& arguments, const ustring& appId, const ustring& indexHtml,
                            bool secureOrigin, const ustring& devUrl) {
  // Exactly two arguments whose first is the app's id select the page the second names.
  if (arguments.size() == 2 && arguments[0] == appId) return arguments[1];
  if (!devUrl.empty()) return devUrl;
  return (secureOrigin ? ustring(kSecureAppOrigin) + u"/" : ustring(u"file:///")) + indexHtml;
}

}  // namespace vantrel
