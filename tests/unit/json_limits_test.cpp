// The limits every JSON text is held to before a parser reads it.
#include "shared/base/json_limits.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(JsonLimits, DepthCountsNestingOutsideStrings) {
  const struct {
    const char* json;
    size_t depth;
  } cases[] = {
      {"1", 0},
      {R"("[[[")", 0},        // brackets in a string
      {R"("a\"[[" )", 0},     // after an escaped quote, still in the string
      {R"(["\\", [1]])", 2},  // an escaped backslash ends before the quote
      {R"({"a":[{"b":[]}],"c":{}})", 4},
      {"[[]][[[]]]", 3},  // the deepest, not the sum
      {"]]]][[", 2},      // stray closers never go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(JsonDepth(c.json, 100), c.depth) << c.json;
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(JsonDepth(deep), kMaxJsonDepth + 1) << "counting stops past the limit";
}

TEST(JsonLimits, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
  const struct {
    const char* json;
    const char* mended;
    size_t replaced;
  } cases[] = {
      {R"("\ud800")", R"("\ufffd")", 1},
      {R"("\uDC00x")", R"("\ufffdx")", 1},
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")", 0},  // a pair stays
      {R"("\ud83d\ud83d\ude00")", R"("\ufffd\ud83d\ude00")", 1},
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")", 2},  // the wrong order is two lone ones
      {R"("\\ud800")", R"("\\ud800")", 0},            // an escaped backslash, then text
      {R"("\u00e9\n\ud800")", R"("\u00e9\n\ufffd")", 1},
      {R"("\ud8")", R"("\ud8")", 0},  // not an escape of four digits
  };
  for (const auto& c : cases) {
    std::string json = c.json;
    EXPECT_EQ(ReplaceLoneSurrogateEscapes(json), c.replaced) << c.json;
    EXPECT_EQ(json, c.mended) << c.json;
  }
}

}  // namespace
}  // namespace vantrel
