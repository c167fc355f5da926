// The one string utility that looks at the disk: where a compiler cache goes.
#include "platform/binary_file.h"
#include "shared/base/str_utils.h"

namespace vantrel {

ustring TStrUtils::GetCompilerCacheDir(const ustring& AppFilePath, const ustring& Suffix, const ustring& TempCache,
                                       const ustring& DefaultDir) {
  if (AppFilePath.empty()) return PathWithSeparator(PathWithSeparator(DefaultDir) + TempCache);
  ustring name = PathFileName(AppFilePath);
  const size_t dot = name.rfind(u'.');
  if (dot != ustring::npos) name.resize(dot);
  const ustring folder = PathFolder(AppFilePath);
  const ustring base = !folder.empty() && DirectoryExists(folder) ? folder : DefaultDir;
  return PathWithSeparator(PathWithSeparator(base) + name + Suffix);
}

}  // namespace vantrel
