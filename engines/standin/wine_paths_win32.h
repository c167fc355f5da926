#pragma once
// Paths between the program's Windows view and the Linux view of the
// helper's Chromium: Wine's own mapping of drives to folders.
#include <string>

#include "shared/base/ustring.h"

namespace vantrel::standin {

// The Linux path of a Windows path (unchanged when not under Wine or the
// path maps to no folder).
std::string LinuxPathOf(const ustring& windowsPath);
// The Windows path of a Linux path (Z: and backslashes when Wine cannot say).
ustring WindowsPathOf(const std::string& linuxPath);

}  // namespace vantrel::standin
