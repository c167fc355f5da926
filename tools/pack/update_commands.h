#pragma once
// `vantrel-pack keygen` and `vantrel-pack release`: the command lines of the
// update tools (update_release.*), Linux packer only.
#include <string>
#include <vector>

namespace vantrel::pack {

int KeygenCommand(const std::vector<std::string>& args);
int ReleaseCommand(const std::vector<std::string>& args);

}  // namespace vantrel::pack
