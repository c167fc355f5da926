#pragma once
// The main window's place kept across runs (vtl.ini RememberWindow=1): a
// small JSON file in the application's data folder.
#include <optional>
#include <string>

#include "shared/bridge/bridge_platform.h"
#include "shared/bridge/bridge_services.h"

namespace vantrel {

struct TRememberedWindow {
  TWindowBounds bounds;  // when restored
  bool maximized = false;
};

inline constexpr char16_t kRememberedWindowFile[] = u"window.json";

std::string RememberedWindowJson(const TRememberedWindow& state);
// Nothing for a text that is not such a state, or sizes that no window has
// (below 100 or above 100000 pixels).
std::optional<TRememberedWindow> ParseRememberedWindow(const std::string& text);

// The state kept in the application's data folder; nothing when there is
// none or it cannot be read (the window then opens at its configured place).
std::optional<TRememberedWindow> LoadRememberedWindow(IBridgeServices& services, const ustring& appDataDir);
// Keeps the state there (replaced in one step); a failure keeps nothing.
void SaveRememberedWindow(IBridgeServices& services, const ustring& appDataDir, const TRememberedWindow& state);

}  // namespace vantrel
