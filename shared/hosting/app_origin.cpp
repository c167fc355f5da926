/*
 * Parses absolute addresses into a lower-case scheme, host and port as a browser reads them, and
 * uses those origins to decide which pages belong to the application. ParseOrigin does all the
 * parsing. TAppOrigins parses its trusted list once, in its constructor, and compares each address
 * it is asked about against that list, the secure app origin when it is on, and host-less file
 * addresses. IsAppDocument builds on IsAppPage and adds the optional document rule for addresses
 * the program serves itself.
 */
#include "shared/hosting/app_origin.h"

#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"
#include "shared/config/web_address.h"

namespace vantrel {

namespace {
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsSchemeChar(char16_t c, bool first) {
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

// Any other scheme gets port 0, so two file origins with no host compare equal.
int DefaultPort(const ustring& scheme) {
  if (scheme == u"https" || scheme == u"wss") return 443;
  if (scheme == u"http" || scheme == u"ws") return 80;
  return 0;
}

// Browsers read a backslash as a slash in the addresses of these schemes.
bool IsSpecial(const ustring& scheme) {
  return scheme == u"http" || scheme == u"https" || scheme == u"file" || scheme == u"ws" || scheme == u"wss" ||
         scheme == u"ftp";
}

bool IsSlash(char16_t c, bool special) { return c == u'/' || (special && c == u'\\'); }
}  // namespace

std::optional<TOrigin> ParseOrigin(ustring_view url) {
  url = TrimControls(url);
  size_t colon = 0;
  while (colon < url.size() && IsSchemeChar(url[colon], colon == 0)) ++colon;
  if (colon == 0 || colon >= url.size() || url[colon] != u':') return std::nullopt;
  TOrigin origin;
  for (size_t i = 0; i < colon; ++i) origin.scheme.push_back(Lower(url[i]));
  const bool special = IsSpecial(origin.scheme);
  ustring_view rest = url.substr(colon + 1);
  // The authority follows two slashes (browsers accept any number of them
  // in special addresses, and either kind).
  size_t slashes = 0;
  while (slashes < rest.size() && IsSlash(rest[slashes], special)) ++slashes;
  // With fewer than two slashes only file keeps an origin (empty host, port 0); "mailto:x" is
  // rejected.
  if (slashes < 2) return origin.scheme == u"file" ? std::optional<TOrigin>(origin) : std::nullopt;
  if (origin.scheme == u"file" && slashes == 3) return origin;       // file:///: no host
  if (origin.scheme == u"file" && slashes > 3) return std::nullopt;  // file:////server: a network share
  rest.remove_prefix(slashes);
  size_t end = 0;
  while (end < rest.size() && !IsSlash(rest[end], special) && rest[end] != u'?' && rest[end] != u'#') ++end;
  ustring_view authority = rest.substr(0, end);
  // User information is no part of the host: "https://app.localhost@evil.example/".
  const size_t at = authority.rfind(u'@');
  if (at != ustring_view::npos) authority.remove_prefix(at + 1);
  ustring_view host = authority;
  ustring_view port;
  const size_t bracket = authority.rfind(u']');
  const size_t portColon = authority.rfind(u':');
  // A colon counts as the port separator only after the last ']', so "[::1]" keeps its colons in
  // the host and "[::1]:8080" splits at the final one.
  if (portColon != ustring_view::npos && (bracket == ustring_view::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  for (const char16_t c : host) {
    if (c <= u' ' || c == u'%' || c == u'<' || c == u'>' || c == u'^' || c == u'|') return std::nullopt;
    origin.host.push_back(Lower(c));
  }
  if (!origin.host.empty() && origin.host.back() == u'.') origin.host.pop_back();  // "app.localhost."
  if (origin.host.empty() && origin.scheme != u"file") return std::nullopt;
  origin.port = DefaultPort(origin.scheme);
  if (!port.empty()) {
    int value = 0;
    for (const char16_t c : port) {
      if (c < u'0' || c > u'9') return std::nullopt;
      value = value * 10 + (c - u'0');
      if (value > 65535) return std::nullopt;
    }
    origin.port = value;
  }
  return origin;
}

TAppOrigins::TAppOrigins(bool secureOrigin, const ustring& trustedList) : FSecureOrigin(secureOrigin) {
  for (const ustring& item : TStrUtils::ListItems(u",", trustedList)) {
    if (!IsTrustedOriginText(item)) continue;
    if (auto origin = ParseOrigin(item)) FTrusted.push_back(*origin);
  }
}

bool TAppOrigins::IsAppPage(ustring_view url) const {
  const auto origin = ParseOrigin(url);
  if (!origin) return false;
  if (origin->scheme == u"file") return origin->host.empty() && (!FAppDocument || FAppDocument(url));
  // The constant always parses, giving https, app.localhost, 443.
  if (FSecureOrigin && *origin == *ParseOrigin(kSecureAppOrigin)) return true;
  for (const TOrigin& trusted : FTrusted) {
    if (*origin == trusted) return true;
  }
  return false;
}

bool TAppOrigins::IsAppDocument(ustring_view url) const {
  if (!IsAppPage(url)) return false;
  const auto origin = ParseOrigin(url);
  const bool servedHere = origin->scheme == u"file" || (FSecureOrigin && *origin == *ParseOrigin(kSecureAppOrigin));
  // Trusted origins pass without the rule. For file addresses, IsAppPage has already applied the
  // rule once.
  return !servedHere || !FAppDocument || FAppDocument(url);
}

}  // namespace vantrel
