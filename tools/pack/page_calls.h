#pragma once
// What the packer can tell about a page's use of window.vtl before it runs:
// calls of a group that vtl.ini's Allow key does not grant (a plain text
// search of the app's pages and scripts, so a name in a comment counts too).
#include <string>
#include <vector>

#include "shared/config/allow_groups.h"
#include "tools/pack/package_writer.h"

namespace vantrel::pack {

// One warning per group not allowed whose calls some page or script
// names, with the first file and call found.
std::vector<std::string> CallsNotAllowed(const std::vector<PackageEntry>& files, const TAllowList& allow);

}  // namespace vantrel::pack
