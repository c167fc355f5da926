#pragma once
// Where file and folder commands may act: vtl.ini's FileScope key lists
// folders separated by ";", each may begin with a variable naming a known
// folder ($APPDATA, $DOCUMENTS, $DESKTOP, $TEMP, $APP). Without the key every
// path is in scope.
#include <map>
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

class TFileScope {
 public:
  TFileScope() = default;
  // `variables`: name (upper case, without "$") to folder. Entries with an
  // unknown variable, or relative ones, are left out and named in `problems`.
  static TFileScope Parse(const ustring& text, const std::map<ustring, ustring>& variables,
                          std::vector<ustring>* problems = nullptr);

  bool IsSet() const { return set_; }
  const std::vector<ustring>& Folders() const { return folders_; }
  // The folders replaced by their canonical forms (see IBridgeServices);
  // one that cannot be resolved is dropped.
  template <typename Canonical>
  void Canonicalize(Canonical canonical) {
    std::vector<ustring> resolved;
    for (const ustring& folder : folders_)
      if (auto path = canonical(folder)) resolved.push_back(*path);
    folders_ = std::move(resolved);
  }
  // Whether the canonical `path` is one of the folders or lies below one.
  bool Contains(const ustring& path) const;

 private:
  bool set_ = false;
  std::vector<ustring> folders_;
};

// The refusal of a path that lies outside the scope.
std::string OutsideScopeText(const ustring& path);

// Whether `path` is `folder` or below it, compared by whole components: a
// Windows path with letters in either case, "\" and "/" alike; a Linux path
// (it starts with "/") as it is, "/" alone separating.
bool PathIsInside(const ustring& path, const ustring& folder);

// A path that reaches a device instead of a file. On Linux: anything below
// /dev, /proc or /sys. On Windows: "\\.\" and "\\?\GLOBALROOT"
// forms, or a last part that is a reserved name (CON, NUL, COM1, ...,
// with any extension).
bool IsDevicePath(const ustring& path);

}  // namespace vantrel
