#include "shared/bridge/file_scope.h"

#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"
#include "shared/config/scope_entries.h"

namespace vantrel {

namespace {
// A path in the POSIX form (it starts with "/") follows Linux's rules:
// names compared as they are, "/" alone separates them. Any other (a drive,
// a UNC share) follows Windows' rules: either case, "\\" and "/" alike.
// ("//server/share" is a Windows share.)
bool IsPosixPath(ustring_view path) {
  return !path.empty() && path[0] == u'/' && (path.size() < 2 || (path[1] != u'/' && path[1] != u'\\'));
}

char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  if (c == u'/') return u'\\';
  return c;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsSeparator(char16_t c, bool posix) { return posix ? c == u'/' : IsSeparator(c); }

bool SameText(ustring_view a, ustring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool IsReservedName(ustring_view name) {
  // The name before the first dot, trailing spaces ignored, as Windows reads it.
  ustring_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  static const char16_t* const kNames[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t* reserved : kNames)
    if (SameText(base, reserved)) return true;
  if (base.size() == 4 && (SameText(base.substr(0, 3), u"COM") || SameText(base.substr(0, 3), u"LPT")))
    return base[3] >= u'0' && base[3] <= u'9';
  return false;
}
}  // namespace

TFileScope TFileScope::Parse(const ustring& text, const std::map<ustring, ustring>& variables,
                             std::vector<ustring>* problems) {
  TFileScope scope;
  const TScopeEntries parsed = ParseScopeEntries(text);
  // A scope whose entries are all bad admits nothing, not everything.
  scope.set_ = parsed.given;
  if (problems) {
    for (const auto& [problem, entry] : parsed.problems)
      problems->push_back(problem == TScopeProblem::UnknownVariable ? u"unknown folder variable in FileScope: " + entry
                                                                    : u"FileScope folder is not a full path: " + entry);
  }
  for (const TScopeEntry& entry : parsed.entries) {
    if (entry.variable.empty()) {
      // One vtl.ini serves both systems: a folder of the other one is left out.
#ifdef _WIN32
      const bool ownSystem = !IsPosixPath(entry.path);
#else
      const bool ownSystem = IsPosixPath(entry.path);
#endif
      if (ownSystem) scope.folders_.push_back(entry.path);
      continue;
    }
    const auto found = variables.find(entry.variable);
    if (found == variables.end() || found->second.empty()) {
      // A known folder this machine does not have.
      if (problems) problems->push_back(u"unknown folder variable in FileScope: " + entry.written);
      continue;
    }
    scope.folders_.push_back(PathWithSeparator(found->second) + entry.path);
  }
  return scope;
}

bool TFileScope::Contains(const ustring& path) const {
  if (!set_) return true;
  for (const ustring& folder : folders_)
    if (PathIsInside(path, folder)) return true;
  return false;
}

bool PathIsInside(const ustring& path, const ustring& folder) {
  const bool posix = IsPosixPath(folder);
  if (posix != IsPosixPath(path)) return false;
  ustring_view root(folder);
  while (!root.empty() && IsSeparator(root.back(), posix)) root.remove_suffix(1);
  if ((root.empty() && !posix) || path.size() < root.size()) return false;
  const ustring_view head = ustring_view(path).substr(0, root.size());
  if (posix ? head != root : !SameText(head, root)) return false;
  return path.size() == root.size() || IsSeparator(path[root.size()], posix);
}

bool IsDevicePath(const ustring& path) {
  if (IsPosixPath(path)) {
    // The kernel's own trees: devices, processes (another's memory and
    // descriptors), the system's settings.
    for (const char16_t* tree : {u"/dev", u"/proc", u"/sys"})
      if (PathIsInside(path, tree)) return true;
    return false;
  }
  ustring_view view(path);
  if (view.size() >= 4 && IsSeparator(view[0]) && IsSeparator(view[1]) && view[2] == u'.' && IsSeparator(view[3]))
    return true;
  if (view.size() >= 4 && IsSeparator(view[0]) && IsSeparator(view[1]) && view[2] == u'?' && IsSeparator(view[3])) {
    view.remove_prefix(4);
    if (view.size() >= 10 && SameText(view.substr(0, 10), u"GLOBALROOT")) return true;
  }
  const size_t last = view.find_last_of(u"\\/:");
  return IsReservedName(last == ustring_view::npos ? view : view.substr(last + 1));
}

std::string OutsideScopeText(const ustring& path) {
  return "Outside the FileScope of the application's vtl.ini: " + Utf16ToUtf8(path);
}

}  // namespace vantrel
