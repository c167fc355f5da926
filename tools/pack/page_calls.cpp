#include "tools/pack/page_calls.h"

#include <filesystem>
#include <fstream>

#include "shared/base/ustring.h"

namespace vantrel::pack {

namespace fs = std::filesystem;

namespace {
bool IsPageOrScript(const std::string& name) {
  const std::string lower = AsciiLower(name);
  for (const char* extension : {".html", ".htm", ".js", ".mjs", ".cjs"}) {
    const std::string end(extension);
    if (lower.size() > end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return true;
  }
  return false;
}

std::string TextOf(const PackageEntry& file) {
  if (file.contents) return std::string(file.contents->begin(), file.contents->end());
  std::ifstream in(fs::u8path(file.sourcePath), std::ios::binary);
  // The first 16 MB: enough for any page, a bound for a bundled blob.
  std::string text(16u << 20, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}
}  // namespace

std::vector<std::string> CallsNotAllowed(const std::vector<PackageEntry>& files, const TAllowList& allow) {
  const TPermissionGroup groups[] = {TPermissionGroup::FilesRead, TPermissionGroup::FilesWrite,
                                     TPermissionGroup::Shell,     TPermissionGroup::Window,
                                     TPermissionGroup::Clipboard, TPermissionGroup::Store};
  std::vector<TPermissionGroup> unchecked;
  for (const TPermissionGroup group : groups)
    if (!allow.Allows(group)) unchecked.push_back(group);
  std::vector<std::string> warnings;
  for (const PackageEntry& file : files) {
    if (unchecked.empty()) break;
    if (!IsPageOrScript(file.name)) continue;
    const std::string text = TextOf(file);
    for (auto group = unchecked.begin(); group != unchecked.end();) {
      std::string found;
      for (const std::string& call : PageNamesOf(*group))
        if (found.empty() && text.find(call) != std::string::npos) found = call;
      if (found.empty()) {
        ++group;
        continue;
      }
      warnings.push_back("\"" + file.name + "\" calls " + found + ", but vtl.ini's Allow key does not list \"" +
                         GroupName(*group) + "\": the program will refuse it");
      group = unchecked.erase(group);
    }
  }
  return warnings;
}

}  // namespace vantrel::pack
