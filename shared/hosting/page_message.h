#pragma once
// A message a page posted, as the host hands it on whatever engine carried
// it: who posted it, its text and JSON forms, and the files posted with it.
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

struct TPageMessage {
  ustring source;    // the posting document's address; empty: unknown (no page of ours)
  ustring asString;  // the message's text when it is a string, else empty
  std::string json;  // the message as JSON, in UTF-8
  // The paths of the File objects posted with the message, in order (null
  // for an object that is no file).
  std::vector<std::optional<ustring>> files;
};

}  // namespace vantrel
