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

// Whether `authority` is a host name or address with an optional port 1-65535.
bool IsHostAndPort(const std::string& authority);

}  // namespace vantrel
