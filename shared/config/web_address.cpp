/*
 * Splits http and https addresses into a lower-cased authority and the rest as written, and checks
 * authorities against a narrow host-and-port form. IsTrustedOriginText joins both steps for
 * TrustedOrigins entries.
 */
#include "shared/config/web_address.h"

#include <algorithm>
#include <cctype>

#include "shared/base/text_file.h"

namespace vantrel {

std::optional<TWebAddress> SplitWebAddress(ustring_view url) {
  const std::string text = Utf16ToUtf8(url);
  const std::string lower = AsciiLower(text);
  size_t start;
  if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return std::nullopt;
  }
  const size_t end = std::min(text.find_first_of("/?#", start), text.size());
  return TWebAddress{lower.substr(start, end - start), text.substr(end)};
}

bool IsHostAndPort(const std::string& authority) {
  // The port's colon is the last one after any "]" of an IPv6 address.
  const size_t bracket = authority.rfind(']');
  size_t colon = authority.rfind(':');
  // In "[::1]" the last colon lies inside the brackets, so there is no port and the whole text is
  // the host.
  if (bracket != std::string::npos && colon != std::string::npos && colon < bracket) colon = std::string::npos;
  const std::string host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    // Allowing at most five digits keeps stoi in range, and "0" and "65536" then fail the range
    // check.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
    const int number = std::stoi(port);
    if (number == 0 || number > 65535) return false;
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return std::all_of(host.begin() + 1, host.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
  }
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
}

bool IsTrustedOriginText(ustring_view text, bool* withPath) {
  const auto address = SplitWebAddress(TrimControls(text));
  if (!address || !IsHostAndPort(address->authority)) return false;
  if (withPath) *withPath = !address->rest.empty() && address->rest != "/";
  return true;
}

}  // namespace vantrel
