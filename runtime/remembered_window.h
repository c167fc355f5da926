#pragma once
// The main window's place kept across runs (vtl.ini RememberWindow=1): a
// small JSON file in the application's data folder.
#include <optional>
#include <string>

#include "shared/bridge/bridge_platform.h"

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

}  // namespace vantrel
