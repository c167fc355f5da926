/*
 * Keeps a bounded, most-recent-first list of file paths the user gave. Page-side descriptors hold
 * only a name and a size, so they are matched against that list. A file matches on its base name
 * and on the size of a regular file that exists on disk at query time.
 */
#include "engines/webkitgtk/given_files.h"

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <algorithm>

namespace vantrel {

void TGivenFiles::Remember(const std::string& path) {
  // A path given again is moved to the front instead of being listed twice. Past kRemembered
  // entries, the oldest is dropped.
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.push_front(path);
  if (paths_.size() > kRemembered) paths_.pop_back();
}

std::vector<std::optional<ustring>> TGivenFiles::PathsOf(const std::string& descriptorsJson) const {
  std::vector<std::optional<ustring>> found;
  rapidjson::Document list;
  // Malformed JSON or a non-array gives an empty result, not a result with one entry per
  // descriptor.
  if (list.Parse(descriptorsJson.c_str()).HasParseError() || !list.IsArray()) return found;
  for (const auto& descriptor : list.GetArray()) {
    std::optional<ustring> path;
    if (descriptor.IsObject() && descriptor.HasMember("name") && descriptor["name"].IsString() &&
        descriptor.HasMember("size") && descriptor["size"].IsNumber()) {
      const std::string name = descriptor["name"].GetString();
      const double size = descriptor["size"].GetDouble();
      for (const std::string& given : paths_) {
        struct stat info {};
        const std::string base = given.substr(given.find_last_of('/') + 1);
        // For example, with "/b/x.txt" given after "/a/x.txt" and both 10 bytes long,
        // {name:"x.txt", size:10} yields "/b/x.txt". A null descriptor or a mismatch leaves
        // nullopt in that slot.
        if (base == name && stat(given.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<double>(info.st_size) == size) {
          path = Utf8ToUtf16(given);
          break;
        }
      }
    }
    found.push_back(path);
  }
  return found;
}

}  // namespace vantrel
