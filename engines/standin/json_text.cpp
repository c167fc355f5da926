#include "engines/standin/json_text.h"

#include <cstdio>

#include <rapidjson/document.h>

namespace vantrel::standin {

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

bool JsonStringValue(const ustring& json, ustring& text) {
  // Only a string literal can be one: any other message, however deeply
  // it nests, is handed on unread, as WebView2 does.
  const size_t first = json.find_first_not_of(u" \t\r\n");
  if (first == ustring::npos || json[first] != u'"') return false;
  rapidjson::Document document;
  const std::string utf8 = Utf16ToUtf8(json);
  if (document.Parse<rapidjson::kParseIterativeFlag>(utf8.c_str(), utf8.size()).HasParseError() || !document.IsString())
    return false;
  text = Utf8ToUtf16(std::string(document.GetString(), document.GetStringLength()));
  return true;
}

}  // namespace vantrel::standin
