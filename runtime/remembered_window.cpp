/*
 * Turns the main window's bounds and maximized flag into a small JSON object and back, and keeps
 * that text in a file in the application's data folder. Parsing refuses the whole text when any of
 * the four numbers is missing, is not an integer or is out of range. Loading and saving go through
 * the bridge services. Their errors are swallowed: a load then yields nothing and a save keeps
 * nothing.
 */
#include "runtime/remembered_window.h"

#include <rapidjson/document.h>

#include "shared/base/errors.h"
#include "shared/base/json_limits.h"
#include "shared/base/str_utils.h"

namespace vantrel {

// Only integers and a boolean are written, so no escaping is needed; e.g. bounds 10, 20, 800, 600
// not maximized give {"left":10,"top":20,"width":800,"height":600,"maximized":false}.
std::string RememberedWindowJson(const TRememberedWindow& state) {
  const TWindowBounds& b = state.bounds;
  return "{\"left\":" + std::to_string(b.left) + ",\"top\":" + std::to_string(b.top) +
         ",\"width\":" + std::to_string(b.width) + ",\"height\":" + std::to_string(b.height) +
         ",\"maximized\":" + (state.maximized ? "true" : "false") + "}";
}

std::optional<TRememberedWindow> ParseRememberedWindow(const std::string& text) {
  rapidjson::Document json;
  // The nesting depth is measured before rapidjson sees the text, and the iterative flag parses
  // without recursion, so deeply nested input is refused without deep recursion.
  if (JsonDepth(text) > kMaxJsonDepth ||
      json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError() || !json.IsObject())
    return std::nullopt;
  TRememberedWindow state;
  // Ties each required key to the field it fills, so one loop reads all four; a value such as
  // 800.5 or "800" fails IsInt and rejects the whole text.
  const struct {
    const char* name;
    int* field;
  } numbers[] = {{"left", &state.bounds.left},
                 {"top", &state.bounds.top},
                 {"width", &state.bounds.width},
                 {"height", &state.bounds.height}};
  for (const auto& number : numbers) {
    const auto member = json.FindMember(number.name);
    if (member == json.MemberEnd() || !member->value.IsInt()) return std::nullopt;
    *number.field = member->value.GetInt();
  }
  const auto maximized = json.FindMember("maximized");
  // Optional: when the key is absent or not a boolean, the window counts as not maximized.
  if (maximized != json.MemberEnd() && maximized->value.IsBool()) state.maximized = maximized->value.GetBool();
  // Bounds are inclusive: a width of 99 is refused, while 100 and 100000 are accepted.
  const auto sane = [](int size) { return size >= 100 && size <= 100000; };
  if (!sane(state.bounds.width) || !sane(state.bounds.height)) return std::nullopt;
  if (state.bounds.left < -100000 || state.bounds.left > 100000 || state.bounds.top < -100000 ||
      state.bounds.top > 100000)
    return std::nullopt;
  return state;
}

std::optional<TRememberedWindow> LoadRememberedWindow(IBridgeServices& services, const ustring& appDataDir) {
  // With no data folder known there is nowhere to look, so the configured place is used.
  if (appDataDir.empty()) return std::nullopt;
  try {
    const ustring file = PathWithSeparator(appDataDir) + kRememberedWindowFile;
    // A missing file is the usual first run, and it is answered without a read that would throw.
    if (!services.Stat(file).exists) return std::nullopt;
    return ParseRememberedWindow(services.ReadWholeFile(file, 4096));
  } catch (const EVantrelError&) {
    return std::nullopt;
  }
}

void SaveRememberedWindow(IBridgeServices& services, const ustring& appDataDir, const TRememberedWindow& state) {
  if (appDataDir.empty()) return;
  try {
    // The folder is made first, so the first save on a fresh profile has somewhere to write.
    services.CreateFolders(appDataDir);
    services.ReplaceFileContents(PathWithSeparator(appDataDir) + kRememberedWindowFile, RememberedWindowJson(state));
  } catch (const EVantrelError&) {
    // Not kept: the next run opens at the configured place.
  }
}

}  // namespace vantrel
