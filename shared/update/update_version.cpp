/*
 * Parses dotted release versions into four numbers and compares them position by position.
 */
#include "shared/update/update_version.h"

#include <array>

namespace vantrel {

namespace {
// Walks one past the end and reads that position as a final dot, so the last number is closed like
// the others; unused slots stay 0, e.g. "1.2" gives 1, 2, 0, 0.
std::optional<std::array<unsigned long, 4>> VersionNumbers(std::string_view text) {
  std::array<unsigned long, 4> numbers{};
  size_t parts = 0, digits = 0;
  unsigned long value = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '.';
    if (c == '.') {
      // Rejects empty parts ("", ".1", "1..2"), values above 65535 and a fifth number; a seventh
      // digit falls to the else branch, so value cannot overflow.
      if (digits == 0 || value > 65535 || parts == numbers.size()) return std::nullopt;
      numbers[parts++] = value;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9' && digits < 6) {
      value = value * 10 + static_cast<unsigned long>(c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}
}  // namespace

bool IsReleaseVersion(std::string_view text) { return VersionNumbers(text).has_value(); }

std::optional<int> CompareReleaseVersions(std::string_view a, std::string_view b) {
  const auto left = VersionNumbers(a), right = VersionNumbers(b);
  if (!left || !right) return std::nullopt;
  for (size_t i = 0; i < left->size(); ++i)
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  return 0;
}

}  // namespace vantrel
