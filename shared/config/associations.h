#pragma once
// The link schemes and file types an application asks Windows to open it
// with (vtl.ini keys LinkSchemes and FileTypes), and the rules a name must
// meet: a scheme that a browser or Windows itself handles, or the type of a
// file Windows would run, is never taken over.
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

class TMemIniFile;

struct TAssociations {
  std::vector<ustring> linkSchemes;  // lower case, without ':'
  std::vector<ustring> fileTypes;    // lower case, with the leading '.'
  bool empty() const { return linkSchemes.empty() && fileTypes.empty(); }
};

// Why `scheme` cannot be registered, or empty when it can.
std::string LinkSchemeProblem(ustring_view scheme);
// Why `extension` (with or without its leading dot) cannot be registered, or
// empty when it can.
std::string FileTypeProblem(ustring_view extension);
// Whether Windows runs (or hands to an interpreter) a file with this
// extension, given without the dot in any letter case.
bool IsRunnableExtension(std::string_view extension);

// Comma-separated names as written in the keys: spaces around them ignored,
// empty items and repeats (in any letter case) left out, schemes without a
// trailing ':', extensions with a leading '.' added. Every problem found is
// collected as "<key>: <name>: <why>"; the valid names are kept.
TAssociations ParseAssociations(const ustring& linkSchemes, const ustring& fileTypes,
                                std::vector<std::string>* problems);
// The two keys of [App]; throws EVantrelError with the problems when a name
// cannot be used.
TAssociations ReadAssociations(const TMemIniFile& ini);

// The programmatic identifier under which this application's file type is
// registered: "Vantrel.<ID>.<extension without dot>", with characters other
// than letters, digits, '.', '-' and '_' made '_'.
ustring FileTypeProgId(const ustring& appId, const ustring& fileType);

}  // namespace vantrel
