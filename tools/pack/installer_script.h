#pragma once
// The sources of the two installers the packer makes beside a program: a
// per-user setup program (an NSIS script for makensis) and a Windows
// Installer package (a WiX source for wixl). Both install the same files,
// shortcut, uninstall entry and link-scheme and file-type registrations.
#include <string>
#include <vector>

#include "shared/config/associations.h"

namespace vantrel::pack {

struct InstallerSpec {
  std::string appId, appName;
  std::string version = "1.0.0.0";  // X.Y.Z.W
  std::string publisher;
  std::string programFile;  // the packed program on this disk
  std::string programName;  // its file name once installed, e.g. "Notes.exe"
  std::string iconPath;     // .ico for the setup program itself, or empty
  std::string outputPath;   // the setup program or .msi to write
  TAssociations associations;
};

// The folder under %LOCALAPPDATA%\Programs the app is installed into: its
// name without the characters file names cannot hold.
std::string InstallFolderName(const InstallerSpec& spec);
// HKEY_CURRENT_USER\<this> is the app's entry in the installed programs.
std::string UninstallKey(const InstallerSpec& spec);

// A stable identifier made of `text` (the same text, the same GUID), in
// upper-case registry form without braces.
std::string StableGuid(const std::string& text);

std::string NsisScript(const InstallerSpec& spec);
std::string WixSource(const InstallerSpec& spec);

// A registration another program may own first (a link scheme, a file
// type's default handler): the MSI writes its values under the key that the
// property `property` names, which is a place of the app's own unless the
// action `action` (run after the search of the current owner, when
// `condition` holds) sets it to `target`, the real key. Windows Installer
// does the same at uninstall, so another program's values are never
// replaced and never removed. wixl writes no such action: the packer adds
// these rows to the MSI's CustomAction and InstallExecuteSequence tables.
struct MsiKeyAction {
  std::string action, property, target, condition;
};
std::vector<MsiKeyAction> MsiKeyActions(const InstallerSpec& spec);

// The queries (msibuild -q) that make the MSI's uninstall remove the app's
// start at login (its value in the user's Run key, which the program writes
// when a page asks): reg.exe run from the 64-bit system folder, on a removal that
// is no upgrade's. wixl writes no such action either.
std::vector<std::string> MsiUninstallQueries();

}  // namespace vantrel::pack
