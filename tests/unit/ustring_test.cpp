/*
 * Checks that the UTF-8 and UTF-16 converters round-trip text and turn malformed input into
 * U+FFFD. Also checks that SameTextIgnoringCase matches capitals in Latin, Polish, Greek and
 * Cyrillic text, and that AsciiLower lowers a path.
 */
#include "shared/base/ustring.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  // The code points need one, two, three and four UTF-8 bytes, and U+1F600 becomes a surrogate
  // pair in UTF-16.
  const ustring text = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"\u20AC"), "\xE2\x82\xAC");
}

TEST(Utf, InvalidInputBecomesReplacementCharacters) {
  // One bad byte between valid ones becomes a single U+FFFD, and decoding resumes at the next
  // byte.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");        // cut sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD");        // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFDx");  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(ustring(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(FoldCase, MatchesCapitalsOfCommonScripts) {
  EXPECT_TRUE(SameTextIgnoringCase(u"WindowBorder", u"windowborder"));
  EXPECT_TRUE(SameTextIgnoringCase(u"ÉTÉ", u"été"));
  EXPECT_TRUE(SameTextIgnoringCase(u"ŁÓDŹ", u"łódź"));
  EXPECT_TRUE(SameTextIgnoringCase(u"ΑΒΓ", u"αβγ"));
  EXPECT_TRUE(SameTextIgnoringCase(u"ПРИВЕТ Ё", u"привет ё"));
  EXPECT_FALSE(SameTextIgnoringCase(u"abc", u"abd"));
  EXPECT_EQ(AsciiLower("App/Index.HTML"), "app/index.html");
}

}  // namespace
}  // namespace vantrel
