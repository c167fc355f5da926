#pragma once
// The command groups that vtl.ini's Allow key grants to pages, beyond the
// always-allowed ones (the first sixteen commands, dialogs and the names of
// folders): what the program enforces and the packer checks pages against.
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

enum class TPermissionGroup {
  Always,
  FilesRead,
  FilesWrite,
  Shell,
  Window,
  Clipboard,
  Store,
  Updater,
  Tray,
  Menu,
  Notifications,
  Shortcuts,
  Autostart
};

// Every group the Allow key can list, in the order of the documentation.
std::vector<TPermissionGroup> GrantableGroups();
// Its name in the Allow key ("files.read", ...); empty for Always.
const char* GroupName(TPermissionGroup group);
// The group of a name as written in the Allow key (letter case ignored).
std::optional<TPermissionGroup> GroupNamed(const ustring& name);
// The page-side names (vtl.files.readTextFile, ...) of the calls in a group.
std::vector<std::string> PageNamesOf(TPermissionGroup group);
// The group of a page-side name; Always for calls no group holds.
TPermissionGroup GroupOfPageName(const std::string& pageName);

class TAllowList {
 public:
  TAllowList() = default;
  // Group names separated by commas (spaces around them ignored); names of
  // no group are left out and, when asked for, collected.
  static TAllowList Parse(const ustring& text, std::vector<ustring>* unknownNames = nullptr);
  bool Allows(TPermissionGroup group) const;

 private:
  unsigned bits_ = 0;
};

// The rejection text of a call whose group the Allow key lacks.
ustring RefusalText(TPermissionGroup group);

}  // namespace vantrel
