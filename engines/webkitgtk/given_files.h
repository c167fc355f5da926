#pragma once
// The files the user gave the page (picked in the file chooser or dropped
// on the view): a page's File objects carry a name and a size, never a
// path, so vtl.files.getPaths finds each among the files given.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

class TGivenFiles {
 public:
  static constexpr size_t kRemembered = 256;
  void Remember(const std::string& path);
  // For the JSON list of {name, size} descriptors (null for no file) the
  // page posted: each one's path, the most recently given first; nothing
  // for a descriptor that matches no file given (or a list that is none).
  std::vector<std::optional<ustring>> PathsOf(const std::string& descriptorsJson) const;

 private:
  std::deque<std::string> paths_;  // the most recent first
};

}  // namespace vantrel
