/*
 * Reads the main window's settings from an [App] section held in memory. The tests check the
 * defaults, how out-of-range values fall back, how the size limits push each other, and which
 * start page the launch arguments choose. The last test writes the remembered window position to
 * JSON, reads it back, and refuses malformed or implausible input.
 */
#include "runtime/main_window_config.h"
#include "runtime/remembered_window.h"

#include <gtest/gtest.h>

#include "shared/config/mem_ini_file.h"

namespace vantrel {
namespace {

// Puts the section header first so each case lists only its keys, because the settings are read
// from [App].
TMainWindowConfig ConfigOf(std::vector<ustring> lines) {
  lines.insert(lines.begin(), u"[App]");
  TMemIniFile ini;
  ini.SetStrings(lines);
  return ReadMainWindowConfig(ini);
}

TEST(MainWindowConfig, DefaultsWithoutKeys) {
  const auto config = ConfigOf({});
  EXPECT_EQ(config.Width, 800);
  EXPECT_EQ(config.Height, 600);
  EXPECT_EQ(config.Constraints.MaxWidth(), 0);
  EXPECT_EQ(config.Constraints.MinHeight(), 0);
  EXPECT_FALSE(config.FullScreen);
  EXPECT_EQ(config.BorderStyle, TFormBorderStyle::Sizeable);
  EXPECT_FALSE(config.StayOnTop);
  EXPECT_FALSE(config.AllowDebug);
  EXPECT_FALSE(config.AllowContextMenu);
}

// WindowStyle=1 gives full screen. WindowBorder picks the style by number: 0 is None, 1 is Single
// and 5 is SizeToolWin. Of the values tried, only WindowOrder=1 keeps the window on top. Negative,
// too-large or non-numeric values fall back to 800 by 600, Sizeable and not on top.
TEST(MainWindowConfig, KeysAndOutOfRangeValues) {
  struct Case {
    std::vector<ustring> lines;
    int width, height;
    TFormBorderStyle border;
    bool fullScreen, onTop;
  } cases[] = {
      {{u"Width=1024", u"Height=700", u"WindowBorder=1", u"WindowOrder=1"},
       1024,
       700,
       TFormBorderStyle::Single,
       false,
       true},
      {{u"WindowStyle=1", u"WindowBorder=0"}, 800, 600, TFormBorderStyle::None, true, false},
      {{u"WindowStyle=2", u"WindowBorder=5", u"WindowOrder=2"}, 800, 600, TFormBorderStyle::SizeToolWin, false, false},
      {{u"Width=-5", u"Height=-1", u"WindowBorder=6"}, 800, 600, TFormBorderStyle::Sizeable, false, false},
      {{u"WindowBorder=-1"}, 800, 600, TFormBorderStyle::Sizeable, false, false},
      {{u"Width=abc", u"WindowBorder=x"}, 800, 600, TFormBorderStyle::Sizeable, false, false},
  };
  for (const auto& c : cases) {
    const auto config = ConfigOf(c.lines);
    EXPECT_EQ(config.Width, c.width);
    EXPECT_EQ(config.Height, c.height);
    EXPECT_EQ(config.BorderStyle, c.border);
    EXPECT_EQ(config.FullScreen, c.fullScreen);
    EXPECT_EQ(config.StayOnTop, c.onTop);
  }
}

TEST(MainWindowConfig, LimitsAdjustEachOtherInTheirOrder) {
  struct Case {
    std::vector<ustring> lines;
    int maxWidth, minWidth, maxHeight, minHeight;
  } cases[] = {
      {{u"MaxWidth=1000", u"MinWidth=400"}, 1000, 400, 0, 0},
      // The minimum is set after the maximum and raises it.
      {{u"MaxWidth=300", u"MinWidth=400"}, 400, 400, 0, 0},
      {{u"MaxHeight=200", u"MinHeight=500"}, 0, 0, 500, 500},
      {{u"MinWidth=-3", u"MaxHeight=-9"}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto limits = ConfigOf(c.lines).Constraints;
    EXPECT_EQ(limits.MaxWidth(), c.maxWidth);
    EXPECT_EQ(limits.MinWidth(), c.minWidth);
    EXPECT_EQ(limits.MaxHeight(), c.maxHeight);
    EXPECT_EQ(limits.MinHeight(), c.minHeight);
  }
  // Setting MinWidth to 500 and then MaxWidth to 300 lowers the minimum to 300. Both limits then
  // sit at 300, so ClampWidth turns 1000 and 100 alike into 300. An untouched TSizeConstraints has
  // 0 limits and leaves 5000 as it is.
  TSizeConstraints limits;
  limits.SetMinWidth(500);
  limits.SetMaxWidth(300);  // a maximum below the minimum lowers it
  EXPECT_EQ(limits.MinWidth(), 300);
  EXPECT_EQ(limits.ClampWidth(1000), 300);
  EXPECT_EQ(limits.ClampWidth(100), 300);
  TSizeConstraints open;
  EXPECT_EQ(open.ClampWidth(5000), 5000);
}

TEST(MainWindowConfig, StartPage) {
  const ustring id = u"com.vantrel.demo";
  struct Case {
    std::vector<ustring> arguments;
    ustring index, page;
  } cases[] = {
      {{}, u"index.html", u"file:///index.html"},
      {{}, u"sub/start.html", u"file:///sub/start.html"},
      {{id, u"file:///page2.html"}, u"index.html", u"file:///page2.html"},
      {{u"COM.vantrel.demo", u"file:///page2.html"}, u"index.html", u"file:///index.html"},
      {{id}, u"index.html", u"file:///index.html"},
      {{id, u"file:///page2.html", u"x"}, u"index.html", u"file:///index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(MainWindowStartPage(c.arguments, id, c.index), c.page);
  // A development build opens its dev server; a window it opens, its own address.
  const ustring dev = u"http://localhost:5173/";
  // With the development flag set and no page argument, the dev server address replaces the index
  // page. A page argument from the arguments still wins over it.
  EXPECT_EQ(MainWindowStartPage({}, id, u"index.html", true, dev), dev);
  EXPECT_EQ(MainWindowStartPage({id, u"http://localhost:5173/b.html"}, id, u"index.html", true, dev),
            u"http://localhost:5173/b.html");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(RememberedWindow, ReadsBackWhatItWroteAndRefusesWhatNoWindowIs) {
  const TRememberedWindow kept{{-1200, 40, 1024, 700}, true};
  const auto read = ParseRememberedWindow(RememberedWindowJson(kept));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bounds.left, -1200);
  EXPECT_EQ(read->bounds.height, 700);
  EXPECT_TRUE(read->maximized);
  // The refused inputs are empty text, an array, a missing height, a width of 50, a height of
  // 9999999, a left of 1e9 and a number written as a string. The negative left of -1200 above
  // reads back unchanged.
  for (const char* bad :
       {"", "[]", "{\"left\":0,\"top\":0,\"width\":800}", R"({"left":0,"top":0,"width":50,"height":600})",
        R"({"left":0,"top":0,"width":800,"height":9999999})", R"({"left":1e9,"top":0,"width":800,"height":600})",
        R"({"left":"0","top":0,"width":800,"height":600})"})
    EXPECT_FALSE(ParseRememberedWindow(bad)) << bad;
}

}  // namespace
}  // namespace vantrel
