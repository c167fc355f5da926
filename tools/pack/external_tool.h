#pragma once
// Programs the packer hands work to (osslsigncode, makensis, wixl): found on
// the PATH and run with their standard output discarded; their errors go to
// the packer's error output.
#include <string>
#include <vector>

namespace vantrel::pack {

// The program's full path, or empty when it is not on the PATH (always
// empty on Windows, where the packer runs none).
std::string FindOnPath(const std::string& program);
// Runs args[0] (a full path) with the rest as its arguments; the exit code,
// or -1 when it could not run or did not end normally.
int RunTool(const std::vector<std::string>& args);

}  // namespace vantrel::pack
