/*
 * Checks the two updater values from vtl.ini: each function returns a message saying what is wrong
 * with the value, or an empty string when it can be used.
 */
#include "shared/config/update_config.h"

#include "shared/base/base64.h"
#include "shared/config/web_address.h"

namespace vantrel {

namespace {
// The host of "host[:port]" ("[::1]:8080" → "[::1]").
std::string HostOf(const std::string& authority) {
  const size_t colon = authority.rfind(':');
  // There is no port when there is no colon at all, or when the text ends in "]", as a bracketed
  // IPv6 address without a port does.
  if (colon == std::string::npos || authority.back() == ']') return authority;
  return authority.substr(0, colon);
}
}  // namespace

std::string UpdateUrlProblem(ustring_view url) {
  const auto address = SplitWebAddress(url);
  if (!address || !IsHostAndPort(address->authority) || address->rest.empty() || address->rest[0] != '/')
    return "not an address of a manifest such as https://example.com/app/latest.json";
  const bool secure = url.size() >= 8 && (url[4] == u's' || url[4] == u'S');
  if (secure) return {};
  // Plain http only where no network lies between: this machine's loopback.
  const std::string host = HostOf(address->authority);
  // The authority is already lower case, so "LOCALHOST" matches too.
  if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return {};
  return "plain http is allowed for 127.0.0.1 and localhost only; use https";
}

std::string UpdatePublicKeyProblem(ustring_view key) {
  const auto bytes = Base64Decode(Utf16ToUtf8(ustring(key)));
  if (!bytes || bytes->size() != kUpdatePublicKeyBytes)
    return "not a public key: the base64 of 32 bytes, as vantrel-pack keygen prints it";
  return {};
}

}  // namespace vantrel
