#pragma once
// The file scope's rule at the moment of use.
#include <functional>

#include "shared/base/ustring.h"

namespace vantrel {

// Judges the final path (links, junctions and swapped folders resolved) of
// what a file operation really opened or created, at the moment it did;
// empty allows everything. A refused operation fails and leaves nothing
// behind.
using TPathCheck = std::function<bool(const ustring& finalPath)>;

}  // namespace vantrel
