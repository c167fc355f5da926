/*
 * Checks a dev server's address and marks a development build's window title.
 */
#include "shared/config/dev_build.h"

#include "shared/config/web_address.h"

namespace vantrel {

// The checks run in order and the first failure is returned; an empty string means the address is
// acceptable.
std::string DevUrlProblem(ustring_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > 2048) return "the address is longer than 2048 characters";
  for (const char16_t c : url) {
    if (c <= u' ' || c == 0x7F) return "the address holds a space or a control character";
  }
  const auto address = SplitWebAddress(url);
  if (!address) return "a dev server's address starts with http:// or https://";
  if (address->authority.find('@') != std::string::npos) return "the address may not hold a user name";
  if (!IsHostAndPort(address->authority)) return "the address names no host (and port)";
  return "";
}

ustring WindowTitle(const ustring& title, const ustring& devUrl) {
  if (devUrl.empty()) return title;
  // The title "Notes" becomes "Notes — development build (" followed by the address and ")".
  return title + u" \u2014 development build (" + devUrl + u")";
}

}  // namespace vantrel
