#pragma once
// What an entry of vtl.ini's FileScope key may be: folders separated by ";",
// each absolute (a drive letter or a "\\server\share" path) or beginning
// with a variable that names a known folder. The program resolves the
// entries; the packer checks them; both by these rules.
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

// The variables, upper case without "$": APPDATA, DOCUMENTS, DESKTOP, TEMP, APP.
const std::vector<ustring>& ScopeVariableNames();

struct TScopeEntry {
  ustring written;   // the entry as written, spaces around it trimmed
  ustring variable;  // upper case without "$"; empty for an absolute folder
  ustring path;      // below the variable's folder, or the absolute folder
};

enum class TScopeProblem { UnknownVariable, NotAbsolute };

struct TScopeEntries {
  bool given = false;  // the value holds at least one entry, good or bad
  std::vector<TScopeEntry> entries;
  std::vector<std::pair<TScopeProblem, ustring>> problems;  // with the entry as written
};

TScopeEntries ParseScopeEntries(const ustring& text);

// Whether `path` starts with a drive ("C:\", "C:/") or two separators
// (a network share, "\\?\" paths).
bool IsAbsoluteFolder(ustring_view path);

}  // namespace vantrel
