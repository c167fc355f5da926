/*
 * Looks for trouble in the app's pages by plain text search, reading only a bounded head of each
 * file from memory or disk. PageWithModuleScripts finds the first HTML entry with a module script
 * tag. CallsNotAllowed searches HTML and script entries for call names of each permission group
 * the allow list does not grant, and warns once per group.
 */
#include "tools/pack/page_calls.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "shared/base/ustring.h"

namespace vantrel::pack {

namespace fs = std::filesystem;

namespace {
// Case-insensitive suffix test, e.g. "Index.HTML" matches ".html".
bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
  const std::string lower = AsciiLower(name);
  for (const char* extension : extensions) {
    const std::string end(extension);
    if (lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return true;
  }
  return false;
}

// The file's first `limit` bytes: a page whole, a bundled blob bounded.
std::string HeadOf(const PackageEntry& file, size_t limit) {
  if (file.contents)
    return std::string(file.contents->begin(), file.contents->begin() + std::min(limit, file.contents->size()));
  // A file that cannot be opened reads as empty, so it is passed over without a message.
  std::ifstream in(fs::u8path(file.sourcePath), std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}
}  // namespace

std::string PageWithModuleScripts(const std::vector<PackageEntry>& files) {
  for (const PackageEntry& file : files) {
    if (!HasExtension(file.name, {".html", ".htm"})) continue;
    // Only the first 256 KiB is searched, lowercased so tags and attributes match in any case.
    const std::string text = AsciiLower(HeadOf(file, 256 * 1024));
    for (size_t at = text.find("<script"); at != std::string::npos; at = text.find("<script", at + 7)) {
      // The tag runs to the next '>', or to the end of the text if there is none.
      const std::string tag = text.substr(at, text.find('>', at) - at);
      for (const char* module : {"type=\"module\"", "type='module'", "type=module"}) {
        // Returns the entry's source path, not its stored name.
        if (tag.find(module) != std::string::npos) return file.sourcePath;
      }
    }
  }
  return {};
}

std::vector<std::string> CallsNotAllowed(const std::vector<PackageEntry>& files, const TAllowList& allow) {
  std::vector<TPermissionGroup> unchecked;
  // Groups already allowed are never searched for.
  for (const TPermissionGroup group : GrantableGroups())
    if (!allow.Allows(group)) unchecked.push_back(group);
  std::vector<std::string> warnings;
  for (const PackageEntry& file : files) {
    // Stops reading files once every unallowed group has a warning.
    if (unchecked.empty()) break;
    if (!HasExtension(file.name, {".html", ".htm", ".js", ".mjs", ".cjs"})) continue;
    const std::string text = HeadOf(file, 16u << 20);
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
      // A group is dropped after its first warning, so each is reported at most once, with the
      // first file and the first of its call names found there.
      group = unchecked.erase(group);
    }
  }
  return warnings;
}

}  // namespace vantrel::pack
