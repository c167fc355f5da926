#pragma once
// The parts of an http or https address that vtl.ini values and dev-server
// addresses are judged by.
#include <optional>
#include <string>

#include "shared/base/ustring.h"

namespace vantrel {

struct TWebAddress {
  std::string authority;  // lower case: [user@]host[:port]
  std::string rest;       // path, query and fragment as written, "" when none
};

// The address split after "http://" or "https://" (any letter case);
// nothing for another scheme.
std::optional<TWebAddress> SplitWebAddress(ustring_view url);

// Whether `authority` is a host name, an IPv4 address or a bracketed IPv6
// address, with an optional port 1-65535 (no user name).
bool IsHostAndPort(const std::string& authority);

// Whether `text` may be an entry of vtl.ini's TrustedOrigins: "http://" or
// "https://", a host and an optional port (what the program and the packer
// both go by). `withPath`: a path, query or fragment follows, which plays
// no part (only the origin is trusted).
bool IsTrustedOriginText(ustring_view text, bool* withPath = nullptr);

}  // namespace vantrel
