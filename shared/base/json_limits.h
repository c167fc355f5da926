#pragma once
// Limits every JSON text the program reads is held to before a parser sees
// it: a nesting depth (parsers, writers and copies of deep values recurse),
// and UTF-16 surrogates written as lone escapes, which JSON.stringify makes
// from a page's broken text and the parser refuses.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr size_t kMaxJsonDepth = 1000;

// How deeply arrays and objects nest in the text (0 for a plain value);
// counting stops once it passes `limit`.
size_t JsonDepth(std::string_view json, size_t limit = kMaxJsonDepth);

// Replaces, in place and at the same length, each "\uXXXX" escape of a lone
// surrogate (a high one not followed by a low one, or a low one alone) with
// "\ufffd", the replacement character, as the web's text encoders do.
// Returns how many were replaced.
size_t ReplaceLoneSurrogateEscapes(std::string& json);

}  // namespace vantrel
