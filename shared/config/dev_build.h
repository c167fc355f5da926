#pragma once
// A development build: a program the packer made with --dev-url opens the
// web developer's dev server instead of its packaged start page and treats
// that one origin as the app's own. The address travels as its own package
// entry, never as a vtl.ini key, so a release package cannot be made into
// one by editing its configuration.
#include <string>

#include "shared/base/ustring.h"

namespace vantrel {

// The package entry that holds the address (UTF-8, one line).
inline constexpr char kDevUrlEntry[] = "vtl.dev";

// Why `url` cannot be a dev server's address, or empty when it can: an
// absolute http or https address with a host, no spaces, no user name.
std::string DevUrlProblem(ustring_view url);

// The window's title for a page's `title`: the same, and in a development
// build (`devUrl` not empty) with a mark that says so.
ustring WindowTitle(const ustring& title, const ustring& devUrl);

}  // namespace vantrel
