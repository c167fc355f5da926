/*
 * Turns a Range header value into one inclusive byte span clipped to the resource size, or into
 * Whole or Unsatisfiable. ParseByteRange splits at '=' and '-', reads each side with Number, and
 * tells a start from a suffix; anything it cannot read stays Whole.
 */
#include "shared/hosting/byte_range.h"

#include <algorithm>
#include <optional>

#include "shared/base/text_file.h"

namespace vantrel {

namespace {
std::optional<uint64_t> Number(ustring_view text) {
  text = TrimControls(text);
  // At most 18 digits keeps value * 10 from overflowing uint64_t: the largest, 10^18 - 1, stays
  // far below 2^64 (about 1.8e19).
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}
}  // namespace

TByteRange ParseByteRange(ustring_view header, uint64_t size) {
  TByteRange range;
  header = TrimControls(header);
  const size_t equals = header.find(u'=');
  if (equals == ustring_view::npos || !SameTextIgnoringCase(TrimControls(header.substr(0, equals)), u"bytes")) {
    return range;
  }
  const ustring_view spec = header.substr(equals + 1);
  if (spec.find(u',') != ustring_view::npos) return range;  // several ranges: the whole content
  const size_t dash = spec.find(u'-');
  if (dash == ustring_view::npos) return range;
  const auto first = Number(spec.substr(0, dash));
  const ustring_view lastText = TrimControls(spec.substr(dash + 1));
  const auto last = lastText.empty() ? std::optional<uint64_t>() : Number(lastText);
  if (!lastText.empty() && !last) return range;
  if (first) {
    if (last && *last < *first) return range;  // malformed
    if (*first >= size) {
      range.kind = TByteRange::Kind::Unsatisfiable;
      return range;
    }
    range.kind = TByteRange::Kind::Part;
    range.first = *first;
    // An end past the resource is clipped: for size 1000, bytes=900-5000 gives 900..999.
    range.last = last ? std::min(*last, size - 1) : size - 1;
    return range;
  }
  // Reached when the start was blank or not a number; only a blank start with a number after the
  // dash counts as a suffix, and anything else stays Whole.
  if (TrimControls(spec.substr(0, dash)).empty() && last) {  // the last n bytes
    if (*last == 0 || size == 0) {
      range.kind = TByteRange::Kind::Unsatisfiable;
      return range;
    }
    range.kind = TByteRange::Kind::Part;
    // For size 1000, bytes=-300 gives 700..999, and a suffix of 5000 covers it all, 0..999.
    range.first = *last >= size ? 0 : size - *last;
    range.last = size - 1;
  }
  return range;
}

}  // namespace vantrel
