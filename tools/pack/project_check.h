#pragma once
// `vantrel-pack check`: the packer's checks of a project without packing it.
#include <string>
#include <vector>

namespace vantrel::pack {

struct CheckReport {
  std::vector<std::string> errors;    // the packer would refuse to pack
  std::vector<std::string> warnings;  // worth a look; packing goes on
};

// vtl.ini's values (each bad one with its line and what is allowed) and,
// with `appDir`, the app folder as packing sees it (start page, links, calls
// of groups not allowed, module scripts without the secure origin).
CheckReport CheckProject(const std::string& iniPath, const std::string& appDir);

}  // namespace vantrel::pack
