/*
 * Splits a FileScope value at ";" and sorts each entry into a folder below a variable, an absolute
 * folder or a problem. Entries with problems are left out of the result's entries, and given is
 * set whenever the list has items, even when all of them are bad.
 */
#include "shared/config/scope_entries.h"

#include <algorithm>

#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
}  // namespace

const std::vector<ustring>& ScopeVariableNames() {
  static const std::vector<ustring> kNames = {u"APPDATA", u"DOCUMENTS", u"DESKTOP", u"TEMP", u"APP"};
  return kNames;
}

// A Windows folder (a drive or a share) or a Linux one ("/srv/data").
bool IsAbsoluteFolder(ustring_view path) {
  // The drive form needs a letter, a colon and a separator, so "C:" alone or "C:notes" is not
  // absolute; any path starting with "/" is.
  return (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) ||
         (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) || (!path.empty() && path[0] == u'/');
}

TScopeEntries ParseScopeEntries(const ustring& text) {
  TScopeEntries result;
  const TArrayStrings items = TStrUtils::ListItems(u";", text);
  result.given = !items.empty();
  for (const ustring& entry : items) {
    if (entry[0] == u'$') {
      // The name runs to the first separator: "$APPDATA\Notes", "$TEMP".
      const size_t end = entry.find_first_of(u"\\/");
      // "$appdata\Notes" gives the variable APPDATA and the path "Notes"; "$TEMP" gives TEMP and
      // an empty path.
      const ustring name = AsciiUpper(entry.substr(1, end == ustring::npos ? ustring::npos : end - 1));
      const auto& names = ScopeVariableNames();
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        result.problems.emplace_back(TScopeProblem::UnknownVariable, entry);
        continue;
      }
      result.entries.push_back({entry, name, end == ustring::npos ? ustring() : entry.substr(end + 1)});
    } else if (IsAbsoluteFolder(entry)) {
      result.entries.push_back({entry, ustring(), entry});
    } else {
      result.problems.emplace_back(TScopeProblem::NotAbsolute, entry);
    }
  }
  return result;
}

}  // namespace vantrel
