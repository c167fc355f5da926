#pragma once
// The Debian package of a packed Linux program (dpkg-deb): the program in
// /usr/bin, its .desktop entry (name, icon, link schemes as
// x-scheme-handler/..., file types), hicolor icons made from the app's icon
// and its file types for shared-mime-info. The desktop's caches follow
// through dpkg's triggers, on install and on removal alike.
#include <string>

#include "tools/pack/installer_script.h"

namespace vantrel::pack {

// Throws EVantrelError naming the Debian package when dpkg-deb is missing.
void CheckDebTool();

// The package's name: the identifier in lower case, other characters as "-".
std::string DebPackageName(const std::string& appId);

// The control file of the package.
std::string DebControl(const InstallerSpec& spec, uint64_t installedKiB);

// Writes spec.outputPath through a temporary file beside it.
void MakeDeb(const InstallerSpec& spec);

}  // namespace vantrel::pack
