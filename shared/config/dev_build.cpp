#include "shared/config/dev_build.h"

namespace vantrel {

std::string DevUrlProblem(ustring_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > 2048) return "the address is longer than 2048 characters";
  for (const char16_t c : url) {
    if (c <= u' ' || c == 0x7F) return "the address holds a space or a control character";
  }
  const std::string text = AsciiLower(Utf16ToUtf8(url));
  size_t host;
  if (text.rfind("http://", 0) == 0) {
    host = 7;
  } else if (text.rfind("https://", 0) == 0) {
    host = 8;
  } else {
    return "a dev server's address starts with http:// or https://";
  }
  const size_t end = text.find_first_of("/?#", host);
  const std::string authority = text.substr(host, end == std::string::npos ? std::string::npos : end - host);
  if (authority.empty() || authority[0] == ':') return "the address names no host";
  if (authority.find('@') != std::string::npos) return "the address may not hold a user name";
  return "";
}

ustring DevelopmentTitle(const ustring& title, const ustring& devUrl) {
  return title + u" \u2014 development build (" + devUrl + u")";
}

}  // namespace vantrel
