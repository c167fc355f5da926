#pragma once
// Standard base64 (RFC 4648, with padding), for keys and signatures.
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

std::string Base64Encode(std::string_view bytes);
// The bytes of `text`; nothing for a text that is not canonical base64
// (wrong letters, missing or misplaced padding, stray bits).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vantrel
