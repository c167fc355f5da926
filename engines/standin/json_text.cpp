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
  rapidjson::Document document;
  const std::string utf8 = Utf16ToUtf8(json);
  if (document.Parse(utf8.c_str(), utf8.size()).HasParseError() || !document.IsString()) return false;
  text = Utf8ToUtf16(std::string(document.GetString(), document.GetStringLength()));
  return true;
}

}  // namespace vantrel::standin
