#pragma once
// What the packer can tell about the app's pages before they run, by a
// plain text search (so a name in a comment counts too): module scripts,
// and calls of a group that vtl.ini's Allow key does not grant.
#include <string>
#include <vector>

#include "shared/config/allow_groups.h"
#include "tools/pack/package_writer.h"

namespace vantrel::pack {

// The first HTML page that loads a module script (<script type="module">),
// or empty.
std::string PageWithModuleScripts(const std::vector<PackageEntry>& files);

// One warning per group not allowed whose calls some page or script
// names, with the first file and call found.
std::vector<std::string> CallsNotAllowed(const std::vector<PackageEntry>& files, const TAllowList& allow);

}  // namespace vantrel::pack
