#pragma once
// The program's own icon as an icon file, for the installers (the setup's
// icon, the Start-menu shortcut, the installed programs' list).
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::pack {

// The first icon group of the program at `exePath` with its images, as the
// bytes of an .ico file; empty when the program has none.
std::vector<uint8_t> ProgramIconFile(const std::string& exePath);

}  // namespace vantrel::pack
