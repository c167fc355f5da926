#pragma once
// Release versions: one to four numbers of 0-65535 joined by dots, as a
// program's version texts hold them ("1.2", "1.2.0.7").
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

bool IsReleaseVersion(std::string_view text);

// Negative, zero or positive as `a` is older than, the same as or newer than
// `b`, missing numbers read as 0 ("1.2" == "1.2.0.0"); nothing unless both
// are versions.
std::optional<int> CompareReleaseVersions(std::string_view a, std::string_view b);

}  // namespace vantrel
