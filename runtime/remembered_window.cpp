#include "runtime/remembered_window.h"

#include <rapidjson/document.h>

#include "shared/base/json_limits.h"

namespace vantrel {

std::string RememberedWindowJson(const TRememberedWindow& state) {
  const TWindowBounds& b = state.bounds;
  return "{\"left\":" + std::to_string(b.left) + ",\"top\":" + std::to_string(b.top) +
         ",\"width\":" + std::to_string(b.width) + ",\"height\":" + std::to_string(b.height) +
         ",\"maximized\":" + (state.maximized ? "true" : "false") + "}";
}

std::optional<TRememberedWindow> ParseRememberedWindow(const std::string& text) {
  rapidjson::Document json;
  if (JsonDepth(text) > kMaxJsonDepth ||
      json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError() || !json.IsObject())
    return std::nullopt;
  TRememberedWindow state;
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
  if (maximized != json.MemberEnd() && maximized->value.IsBool()) state.maximized = maximized->value.GetBool();
  const auto sane = [](int size) { return size >= 100 && size <= 100000; };
  if (!sane(state.bounds.width) || !sane(state.bounds.height)) return std::nullopt;
  if (state.bounds.left < -100000 || state.bounds.left > 100000 || state.bounds.top < -100000 ||
      state.bounds.top > 100000)
    return std::nullopt;
  return state;
}

}  // namespace vantrel
