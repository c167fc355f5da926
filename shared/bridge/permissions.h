#pragma once
// Which command groups a page may use: vtl.ini's Allow key lists the groups
// beyond the always-allowed ones (the first sixteen commands, dialogs and
// the names of folders).
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/bridge/bridge_functions.h"

namespace vantrel {

enum class TPermissionGroup { Always, FilesRead, FilesWrite, Shell, Window, Clipboard, Store };

// The group a function belongs to.
TPermissionGroup GroupOf(TBridgeFunction function);
// Its name in the Allow key ("files.read", ...); empty for Always.
const char* GroupName(TPermissionGroup group);
// The group of a name as written in the Allow key (letter case ignored).
std::optional<TPermissionGroup> GroupNamed(const ustring& name);
// The page-side names (vtl.files.readTextFile, ...) of every function in the
// group: what the packer looks for in a page's scripts.
std::vector<std::string> PageNamesOf(TPermissionGroup group);

class TAllowList {
 public:
  TAllowList() = default;
  // Group names separated by commas (spaces around them ignored); names of
  // no group are left out and, when asked for, collected.
  static TAllowList Parse(const ustring& text, std::vector<ustring>* unknownNames = nullptr);
  bool Allows(TPermissionGroup group) const;
  bool Allows(TBridgeFunction function) const { return Allows(GroupOf(function)); }

 private:
  unsigned bits_ = 0;
};

// The rejection text of a call whose group the Allow key lacks.
ustring RefusalText(TPermissionGroup group);

}  // namespace vantrel
