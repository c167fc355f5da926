/*
 * Pre-parse checks on JSON text: a bracket count that measures nesting depth without parsing, and
 * an in-place rewrite of lone surrogate escapes; both scan bytes only.
 */
#include "shared/base/json_limits.h"

namespace vantrel {

namespace {
// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int EscapedUnit(const std::string& text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHigh(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

size_t JsonDepth(std::string_view json, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The deepest level grows only when depth passes it, and the scan stops as soon as it
      // exceeds the limit: with limit 1000, the 1001st nested opener returns 1001.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

size_t ReplaceLoneSurrogateEscapes(std::string& json) {
  size_t replaced = 0;
  for (size_t i = json.find('\\'); i != std::string::npos && i < json.size(); i = json.find('\\', i)) {
    const int unit = EscapedUnit(json, i);
    if (unit < 0) {
      // Skipping two characters passes over "\\" whole, so its second backslash is not read as the
      // start of an escape.
      i += 2;  // another escape, "\\" among them
      continue;
    }
    if (IsHigh(unit) && IsLow(EscapedUnit(json, i + 6))) {
      i += 12;  // a whole pair
      continue;
    }
    if (IsHigh(unit) || IsLow(unit)) {
      // The replacement has the same length, so the step of six below stays right.
      json.replace(i, 6, "\\ufffd");
      ++replaced;
    }
    i += 6;
  }
  return replaced;
}

}  // namespace vantrel
