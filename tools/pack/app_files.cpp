/*
 * Turns a web application folder into package entries sorted by name. AppFolderWalker resolves the
 * root when it is built and throws unless it is a directory. Walk then descends through Folder,
 * which sends each child to Link, Folder or File. The chain_ stack of canonical folders, from the
 * root to the current one, lets Link detect cycles. Each entry pairs entryPrefix plus the relative
 * name with the path the file was found at.
 */
#include "tools/pack/app_files.h"

#include <algorithm>
#include <filesystem>

#include "shared/base/errors.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
// Canonical path, or empty when the path does not lead anywhere.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  // The error_code overload makes a missing or broken path give an empty path instead of throwing.
  fs::path resolved = fs::canonical(path, ec);
  return ec ? fs::path() : resolved;
}

// Compares component by component, so "/ab" is not inside "/a" though it shares a prefix; both
// paths are canonical, so ".." cannot escape.
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

class AppFolderWalker {
 public:
  explicit AppFolderWalker(const AppFolderOptions& options) : options_(options) {
    root_ = Resolved(options.folder);
    if (root_.empty() || !fs::is_directory(root_)) {
      throw EVantrelError("Web application folder not found: \"" + options.folder + "\"");
    }
    for (const std::string& path : options.excluded) {
      // weakly_canonical also works for excluded files that do not exist yet, and the result
      // compares equal to canonical paths in File.
      excluded_.push_back(fs::weakly_canonical(fs::absolute(path)));
    }
  }

  std::vector<PackageEntry> Walk() {
    Folder(root_, fs::path(options_.folder), "");
    // Sorting makes the package order independent of directory listing order.
    std::sort(entries_.begin(), entries_.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    return std::move(entries_);
  }

 private:
  // `real` is the folder's canonical path (for cycle checks), `shown` the
  // path as the user knows it (for messages), `name` its place in the package.
  void Folder(const fs::path& real, const fs::path& shown, const std::string& name) {
    chain_.push_back(real);
    std::vector<fs::directory_entry> children;
    for (const auto& child : fs::directory_iterator(real)) children.push_back(child);
    for (const auto& child : children) {
      const fs::path childShown = shown / child.path().filename();
      const std::string childName = name + child.path().filename().u8string();
      // Links are tested first because is_directory follows links; otherwise a linked folder would
      // be walked without the outside and cycle checks.
      if (child.is_symlink()) {
        Link(child.path(), childShown, childName);
      } else if (child.is_directory()) {
        // A plain subfolder is entered by its canonical path so chain_ stays comparable with link
        // targets.
        Folder(Resolved(child.path()), childShown, childName + "/");
      } else if (child.is_regular_file()) {
        File(child.path(), childName);
      }
    }
    chain_.pop_back();
  }

  void Link(const fs::path& link, const fs::path& shown, const std::string& name) {
    const fs::path target = Resolved(link);
    if (target.empty()) throw EVantrelError("Broken link \"" + shown.string() + "\": its target does not exist");
    if (!IsInside(target, root_) && !options_.followOutsideLinks) {
      throw EVantrelError("Link \"" + shown.string() + "\" leads outside the web application folder (to \"" +
                          target.string() + "\"); pass --follow-outside-links to pack it anyway");
    }
    // Targets that are neither a folder nor a regular file are skipped silently.
    if (fs::is_directory(target)) {
      if (std::find(chain_.begin(), chain_.end(), target) != chain_.end()) {
        throw EVantrelError("Link \"" + shown.string() + "\" leads back into a folder that contains it (a cycle)");
      }
      Folder(target, shown, name + "/");
    } else if (fs::is_regular_file(target)) {
      // The entry keeps the link's name but records the resolved target as its source.
      File(target, name);
    }
  }

  void File(const fs::path& path, const std::string& name) {
    const fs::path real = Resolved(path);
    // Exclusion matches canonical paths, so an excluded file reached through a link is skipped
    // too.
    if (std::find(excluded_.begin(), excluded_.end(), real) != excluded_.end()) return;
    entries_.push_back({options_.entryPrefix + name, path.string()});
  }

  // A reference: the options must outlive the walker, as they do within CollectAppFiles.
  const AppFolderOptions& options_;
  fs::path root_;
  std::vector<fs::path> excluded_;
  std::vector<fs::path> chain_;  // canonical folders from the root to the current one
  std::vector<PackageEntry> entries_;
};
}  // namespace

std::vector<PackageEntry> CollectAppFiles(const AppFolderOptions& options) { return AppFolderWalker(options).Walk(); }

}  // namespace vantrel::pack
