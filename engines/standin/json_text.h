#pragma once
// JSON texts for the stand-in's transcript lines.
#include <string>

#include "platform/com_text.h"
#include "shared/base/json_quote.h"
#include "shared/base/ustring.h"

namespace vantrel::standin {

inline std::string J(const ustring& text) { return JsonQuoteUtf8(Utf16ToUtf8(text)); }
inline std::string J(const WCHAR* text) { return J(FromWide(text)); }
inline std::string J(const std::string& utf8) { return JsonQuoteUtf8(utf8); }
inline std::string J(const char* utf8) { return JsonQuoteUtf8(utf8 ? utf8 : ""); }
inline std::string JBool(bool value) { return value ? "true" : "false"; }
// "0x80004005"
std::string Hex(HRESULT hr);
// Whether `json` is a JSON string; its value in `text` if so.
bool JsonStringValue(const ustring& json, ustring& text);

}  // namespace vantrel::standin
