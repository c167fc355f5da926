// The desktop calls (tray, menus, notifications, global shortcuts, start at
// login): key combinations and menus read from what pages send, the Allow
// rule, and the calls against a fake desktop.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "shared/bridge/accelerator.h"
#include "shared/bridge/desktop_calls.h"
#include "shared/bridge/menu_items.h"
#include "shared/bridge/native_services.h"
#include "tests/unit/bridge_fixture.h"

namespace vantrel {
namespace {

using test::F;

// Each case gives an input, the text Text() writes back, and the Windows key code and GDK key name
// the parser yields. "alt+ctrl+k" shows that case and modifier order in the input are dropped, as
// Ctrl is written before Alt either way. Aliases map to one name: CmdOrCtrl and Control to Ctrl,
// Option to Alt, Win to Super, Return to Enter, Esc to Escape and PgDn to PageDown. Spaces around
// "+" are allowed, and a "+" standing as the key is written "Plus".
TEST(Accelerators, AreReadInAnyCaseAndWrittenCanonically) {
  const struct {
    const char* text;
    const char* canonical;
    uint16_t windowsKey;
    const char* gdkName;
  } cases[] = {
      {"Ctrl+Alt+K", "Ctrl+Alt+K", 'K', "k"},
      {"alt+ctrl+k", "Ctrl+Alt+K", 'K', "k"},
      {"CmdOrCtrl+Shift+3", "Ctrl+Shift+3", '3', "3"},
      {"Super+F12", "Super+F12", 0x7B, "F12"},
      {"F24", "F24", 0x87, "F24"},
      {"Control + Return", "Ctrl+Enter", 0x0D, "Return"},
      {"Ctrl+Esc", "Ctrl+Escape", 0x1B, "Escape"},
      {"Ctrl++", "Ctrl+Plus", 0xBB, "equal"},
      {"Option+PgDn", "Alt+PageDown", 0x22, "Page_Down"},
      {"Win+Space", "Super+Space", 0x20, "space"},
  };
  for (const auto& c : cases) {
    std::string why;
    // why is filled only on refusal; it is printed when the assertion fails.
    const auto accelerator = ParseAccelerator(c.text, &why);
    // ASSERT rather than EXPECT, because the next lines dereference the result and would crash on
    // a refused text.
    ASSERT_TRUE(accelerator) << c.text << ": " << why;
    EXPECT_EQ(accelerator->Text(), c.canonical) << c.text;
    EXPECT_EQ(accelerator->windowsKey, c.windowsKey) << c.text;
    // gdkKeyName is compared with STREQ, so the characters are checked and not the pointer.
    EXPECT_STREQ(accelerator->gdkKeyName, c.gdkName) << c.text;
  }
}

// Each reason is matched as a fragment of the message. The last case is 3 × 21 characters for
// "Ctrl+Shift+Alt+Super+" plus 6 for "Ctrl+K", 69 in all, over 64. It also names modifiers twice,
// yet the expected reason is the length, so length is checked before duplicates. "Ctrl++" passes
// above as Ctrl+Plus, while "Ctrl++Alt" is an empty part.
TEST(Accelerators, OtherTextsAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"Ctrl+", "empty part"},
      {"Ctrl++Alt", "empty part"},
      {"Alt+Space+K", "\"Space\" is no modifier"},
      {"Ctrl+Alt", "no key after its modifiers"},
      {"Ctrl+Ctrl+K", "named twice"},
      {"K+Ctrl", "the key comes last"},
      {"Ctrl+Hyper+K", "\"Hyper\" is no modifier"},
      {"Ctrl+F25", "\"F25\" is no key"},
      {"Ctrl+F0", "\"F0\" is no key"},
      {"Ctrl+Ä", "no key"},
      {"Ctrl+KK", "\"KK\" is no key"},
      {"Ctrl+Shift+Alt+Super+Ctrl+Shift+Alt+Super+Ctrl+Shift+Alt+Super+Ctrl+K", "longer than 64"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseAccelerator(c.text, &why)) << c.text;
    // why must hold the reason even though the call only reports failure.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

// An item without "enabled" is enabled. A role item with no label or accelerator takes the role's
// own, so role "copy" gets "&Copy" and Ctrl+C. The accelerator text goes through ParseAccelerator,
// so "ctrl+o" reads back as "Ctrl+O".
TEST(MenuItems, AreReadWithTheirDefaults) {
  const auto items = ParseMenuItems(
      R"([{"id":"open","label":"&Open","accelerator":"ctrl+o"},{"separator":true},
          {"label":"Recent","submenu":[{"id":"r1","label":"a.txt","checked":true,"enabled":false}]},
          {"role":"copy"}])",
      TMenuKind::Popup);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, "open");
  EXPECT_EQ(items[0].accelerator->Text(), "Ctrl+O");
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(items[1].separator);
  ASSERT_EQ(items[2].submenu.size(), 1u);
  EXPECT_TRUE(items[2].submenu[0].checked);
  EXPECT_FALSE(items[2].submenu[0].enabled);
  EXPECT_EQ(items[3].role, TMenuRole::Copy);
  EXPECT_EQ(items[3].label, "&Copy");
  EXPECT_EQ(items[3].accelerator->Text(), "Ctrl+C");
  // FindMenuItem searches submenus as well and returns the address of the element inside items, so
  // pointer equality holds; an unknown id gives nullptr.
  EXPECT_EQ(FindMenuItem(items, "r1"), &items[2].submenu[0]);
  EXPECT_EQ(FindMenuItem(items, "none"), nullptr);

  // A bar's menus open their items, which may open one level more.
  const auto bar = ParseMenuItems(
      R"([{"label":"&File","submenu":[{"label":"Export","submenu":[{"id":"pdf","label":"PDF"}]}]},
          {"label":"&Edit","submenu":[{"role":"undo"},{"role":"redo"},{"separator":true},{"role":"cut"},
          {"role":"paste"},{"role":"selectAll","label":"All"}]}])",
      TMenuKind::Bar);
  // A bar allows menu, then submenu, then one more submenu, one level deeper than a popup allows.
  EXPECT_EQ(bar[0].submenu[0].submenu[0].id, "pdf");
  EXPECT_EQ(bar[1].submenu[5].role, TMenuRole::SelectAll);
  // A label given with a role replaces the role's default label.
  EXPECT_EQ(bar[1].submenu[5].label, "All");
}

TEST(MenuItems, MalformedMenusAreRefusedNamingTheItem) {
  // 257 characters, one over the 256 allowed for a label; the id below is 129, one over 128.
  const std::string longLabel(257, 'x');
  const std::string longId(129, 'i');
  // 65 items with distinct ids, one more than the 64 a single list may hold.
  std::string many = "[";
  for (int i = 0; i < 65; ++i)
    many += std::string(i ? "," : "") + "{\"id\":\"" + std::to_string(i) + "\",\"label\":\"x\"}";
  many += "]";
  // 9 menus of 60 items each: every list stays under 64, so only the total can refuse, 540 items
  // over 500. Ids m * 100 + i run from 0 to 859 without repeats, so the duplicate-id check cannot
  // fire first.
  std::string manyInAll = "[";
  for (int m = 0; m < 9; ++m) {
    manyInAll += std::string(m ? "," : "") + "{\"label\":\"m\",\"submenu\":[";
    for (int i = 0; i < 60; ++i)
      manyInAll += std::string(i ? "," : "") + "{\"id\":\"" + std::to_string(m * 100 + i) + "\",\"label\":\"x\"}";
    manyInAll += "]}";
  }
  manyInAll += "]";
  // Reasons name items by their 1-based position, dotted for nesting: "item 1.1" is the first
  // child of item 1. A popup's submenu may not hold a submenu, while a bar allows one level more
  // (item 1.1.1). Forty nested brackets are refused for depth, and 70 KB of spaces for size,
  // though the JSON itself is valid.
  const struct {
    std::string json;
    TMenuKind kind;
    const char* reason;
  } cases[] = {
      {"{}", TMenuKind::Popup, "must be an array"},
      {"[", TMenuKind::Popup, "not valid JSON"},
      {"[1]", TMenuKind::Popup, "item 1: must be an object"},
      {R"([{"label":"x"}])", TMenuKind::Popup, "item 1: has no id"},
      {R"([{"id":"x"}])", TMenuKind::Popup, "item 1: has no label"},
      {R"([{"id":"a","label":"x"},{"id":"a","label":"y"}])", TMenuKind::Popup, "item 2: the id \"a\" is used twice"},
      {R"([{"id":"a","label":"a\nb"}])", TMenuKind::Popup, "control characters"},
      {R"([{"id":"a","label":")" + longLabel + R"("}])", TMenuKind::Popup, "longer than 256"},
      {R"([{"id":")" + longId + R"(","label":"x"}])", TMenuKind::Popup, "longer than 128"},
      {R"([{"id":"a","label":"x","enabled":"no"}])", TMenuKind::Popup, "\"enabled\" must be true or false"},
      {R"([{"id":5,"label":"x"}])", TMenuKind::Popup, "\"id\" must be a string"},
      {R"([{"id":"a","label":"x","accelerator":"Ctrl+Nope"}])", TMenuKind::Popup, "item 1: \"Ctrl+Nope\""},
      {R"([{"role":"print"}])", TMenuKind::Popup, "\"print\" is no role"},
      {R"([{"role":"copy","submenu":[{"id":"a","label":"x"}]}])", TMenuKind::Popup, "role has no submenu"},
      {R"([{"label":"s","submenu":[{"label":"t","submenu":[{"id":"a","label":"x"}]}]}])", TMenuKind::Popup,
       "item 1.1: submenus go one level deep"},
      {R"([{"label":"F","submenu":[{"label":"s","submenu":[{"label":"t","submenu":[{"id":"a","label":"x"}]}]}]}])",
       TMenuKind::Bar, "item 1.1.1: submenus go one level deep"},
      {R"([{"label":"s","submenu":[]}])", TMenuKind::Popup, "submenu is empty"},
      {R"([{"label":"s","submenu":{}}])", TMenuKind::Popup, "must be an array"},
      {R"([{"id":"a","label":"File"}])", TMenuKind::Bar, "a menu bar's item is a menu"},
      {R"([{"separator":true}])", TMenuKind::Bar, "holds menus, not separators"},
      {many, TMenuKind::Popup, "more than 64 items"},
      {manyInAll, TMenuKind::Bar, "more than 500 items in all"},
      {std::string(40, '[') + std::string(40, ']'), TMenuKind::Popup, "one level deep"},
      {"[" + std::string(70 * 1024, ' ') + "]", TMenuKind::Popup, "larger than 64 KB"},
  };
  // ParseMenuItems signals refusal by throwing EInvalidMenu. A normal return counts as a failure,
  // and any other exception type escapes and fails the test.
  for (const auto& c : cases) {
    try {
      ParseMenuItems(c.json, c.kind);
      ADD_FAILURE() << "accepted: " << c.json.substr(0, 80);
    } catch (const EInvalidMenu& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
          << c.json.substr(0, 80) << " -> " << refused.what();
    }
  }
}

// Implements IDesktopSystem by writing each call as a line in log, so tests can compare the order
// and arguments of calls. A feature not listed in missing gets an empty reason from Unsupported,
// and the tray, left unset, reads as supported.
class FakeDesktop : public IDesktopSystem {
 public:
  // Handlers handed over through SetEvents; tests call them to act as the desktop reporting
  // clicks, menu choices and shortcuts.
  TDesktopEvents events;
  std::map<TDesktopFeature, std::string> missing;
  std::vector<std::string> log;
  std::vector<std::string> heldElsewhere;  // shortcuts other programs hold
  // Holds the last settings while a tray is shown; reset by HideTray.
  std::optional<TTraySettings> tray;
  std::vector<ustring> autostart;
  bool autostartOn = false;

  void SetEvents(TDesktopEvents value) override { events = std::move(value); }
  std::string Unsupported(TDesktopFeature feature) override { return missing[feature]; }
  void ShowTray(const TTraySettings& settings) override {
    tray = settings;
    log.push_back("tray " + Utf16ToUtf8(settings.tooltip));
  }
  void HideTray() override {
    tray.reset();
    log.push_back("tray hidden");
  }
  void SetWindowMenu(const std::vector<TMenuItem>& menus) override {
    log.push_back("window menu " + std::to_string(menus.size()));
  }
  void PopupMenu(const std::vector<TMenuItem>& items) override {
    log.push_back("popup " + std::to_string(items.size()));
  }
  void ShowNotification(const ustring& title, const ustring& body) override {
    log.push_back("notification " + Utf16ToUtf8(title) + "|" + Utf16ToUtf8(body));
  }
  // Compares the canonical Text(), so a held shortcut is refused however the page spelled it. The
  // EDesktopRefused message comes back as the rejected reply word for word.
  void RegisterShortcut(const TAccelerator& accelerator) override {
    if (std::find(heldElsewhere.begin(), heldElsewhere.end(), accelerator.Text()) != heldElsewhere.end())
      throw EDesktopRefused("The shortcut " + accelerator.Text() + " is in use by another program");
    log.push_back("register " + accelerator.Text());
  }
  void UnregisterShortcut(const TAccelerator& accelerator) override { log.push_back("release " + accelerator.Text()); }
  // Keeps the arguments so a test can check they came through after both JSON decodings.
  void EnableAutostart(const std::vector<ustring>& args) override {
    autostart = args;
    autostartOn = true;
  }
  void DisableAutostart() override { autostartOn = false; }
  bool AutostartEnabled() override { return autostartOn; }
};

class DesktopCallsTest : public test::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // Allows every group, so tests other than the Allow test reach the calls themselves.
    Configure(u"Allow=tray, menu, notifications, shortcuts, autostart, window");
  }
  // Rebuilds the module's desktop calls with a new Allow line. Tests call it again to change what
  // is allowed mid-test.
  void Configure(const ustring& allow) {
    // The settings hold a single [App] section whose only line is the given Allow entry.
    ini.SetStrings({u"[App]", allow});
    module.SetServices(&services, u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\");
    module.SetDesktop(nullptr);  // one desktop at a time, as in the program
    TDesktopCallsSetup setup;
    setup.system = &desktop;
    // Reads app files from appFiles. An unknown path gives nullopt, which the tray reports as "has
    // no file". An entry over the limit throws, which the tray reports as "larger than 1 MB".
    setup.readAppFile = [this](const std::string& path, size_t limit) -> std::optional<std::string> {
      const auto found = appFiles.find(path);
      if (found == appFiles.end()) return std::nullopt;
      // As the package's reader: a larger entry is not read at all.
      if (found->second.size() > limit) throw EVantrelError("the entry is larger than its limit");
      return found->second;
    };
    // Collects the JSON events meant for the page, in the order they were posted.
    setup.postEvent = [this](const std::string& json) { events.push_back(json); };
    // Edit roles go to this callback, apart from the page events.
    setup.editRole = [this](TMenuRole role) { roles.push_back(role); };
    // setup is moved into TDesktopCalls, so it must not be used after this line.
    module.SetDesktop(std::make_unique<TDesktopCalls>(std::move(setup)));
  }
  // desktop is a member of this class and is destroyed before the base fixture's module. The
  // module's desktop calls are dropped first, because dropping them calls into desktop (releasing
  // shortcuts and hiding the tray).
  void TearDown() override { module.SetDesktop(nullptr); }
  // The reply's result when the call succeeded, "rejected: <text>" when not.
  std::string Result(F function, const std::string& data = "{}") {
    const std::string reply = Call(function, data);
    rapidjson::Document parsed;
    // An empty or unparsable reply becomes "no reply", so a test fails on the compared text rather
    // than on a crash.
    if (reply.empty() || parsed.Parse(reply.c_str()).HasParseError()) return "no reply";
    const auto& result = parsed["result"];
    // A successful result is written back as compact JSON, so booleans come out as "true" or
    // "false" and strings keep their quotes.
    if (parsed["success"].GetBool()) {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      result.Accept(writer);
      return buffer.GetString();
    }
    // A rejection whose result is not a string shows as "?".
    return std::string("rejected: ") + (result.IsString() ? result.GetString() : "?");
  }

  FakeDesktop desktop;
  test::FakeServices services;
  std::map<std::string, std::string> appFiles;
  std::vector<std::string> events;
  std::vector<TMenuRole> roles;
};

// Each group is off unless Allow lists it; window.hide and show belong to "window".
TEST_F(DesktopCallsTest, EachGroupNeedsItsNameInAllow) {
  const struct {
    F function;
    const char* data;
    const char* group;
  } calls[] = {
      {F::TrayShow, R"({"tooltip":"T"})", "tray"},
      {F::TrayIsSupported, "{}", "tray"},
      {F::MenuSetWindowMenu, R"({"itemsJson":"[]"})", "menu"},
      {F::MenuPopup, R"({"itemsJson":"[{\"id\":\"a\",\"label\":\"A\"}]"})", "menu"},
      {F::NotificationShow, R"({"title":"Hi"})", "notifications"},
      {F::ShortcutRegister, R"({"accelerator":"Ctrl+Alt+K"})", "shortcuts"},
      {F::ShortcutUnregisterAll, "{}", "shortcuts"},
      {F::AutostartEnable, "{}", "autostart"},
      {F::AutostartIsEnabled, "{}", "autostart"},
      {F::WindowHide, "{}", "window"},
  };
  for (const auto& call : calls) {
    // This Allow line is not empty but lacks the group, so the refusal comes only from the missing
    // name. For "window" it would include the group, hence the switch to tray on the next line.
    Configure(u"Allow=files.read, window");
    if (std::string(call.group) == "window") Configure(u"Allow=tray");
    const std::string refused = Result(call.function, call.data);
    // The refusal names the missing group in quotes.
    EXPECT_NE(refused.find(std::string("\"") + call.group + "\" in the Allow key"), std::string::npos)
        << call.group << ": " << refused;
    Configure(u"Allow=" + Utf8ToUtf16(call.group));
    // rfind from position 0 checks only the prefix: with just its own group allowed, the call must
    // not start with "rejected".
    EXPECT_EQ(Result(call.function, call.data).rfind("rejected", 0), std::string::npos) << call.group;
  }
}

TEST_F(DesktopCallsTest, TheTrayShowsTheAppsIconAndReportsClicksAndChoices) {
  // The icon bytes reach the desktop whole; the check below reads everything after the first eight
  // bytes.
  appFiles["icons/tray.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  EXPECT_EQ(Result(F::TrayShow, R"({"tooltip":"Notes","icon":"icons/tray.png",
      "menuJson":"[{\"id\":\"open\",\"label\":\"Open\"},{\"id\":\"quit\",\"label\":\"Quit\"}]"})"),
            "true");
  ASSERT_TRUE(desktop.tray);
  EXPECT_EQ(desktop.tray->menu.size(), 2u);
  EXPECT_EQ(desktop.tray->iconBytes.substr(8), "pixels");
  // Each handler call becomes one JSON event through postEvent, in call order. The shortcut is
  // reported by its canonical text even though it was parsed from "alt+ctrl+k".
  desktop.events.trayClick();
  desktop.events.menu("quit", TMenuSource::Tray);
  desktop.events.shortcut(*ParseAccelerator("alt+ctrl+k", nullptr));
  desktop.events.notificationClick();
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"({"event":"trayClick"})", R"({"event":"menu","id":"quit","source":"tray"})",
                        R"({"event":"shortcut","accelerator":"Ctrl+Alt+K"})", R"({"event":"notificationClick"})"}));
  // An edit role goes to setup.editRole and not to the page's events.
  desktop.events.editRole(TMenuRole::Paste);
  EXPECT_EQ(roles, std::vector<TMenuRole>{TMenuRole::Paste});
  // TrayHide reports whether a tray was shown, so a second call gives false.
  EXPECT_EQ(Result(F::TrayHide), "true");
  EXPECT_EQ(Result(F::TrayHide), "false");
  EXPECT_FALSE(desktop.tray);

  appFiles["notes.txt"] = "plain text";
  // 8 + 1,048,576 bytes, over the 1 MB (1 << 20) limit, so readAppFile throws instead of reading.
  appFiles["big.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1 << 20, 'x');
  // Parent paths, drive paths and absolute paths are all refused as not being files of the app.
  // The tooltip holds 13 × 10 = 130 characters, over 127.
  const struct {
    const char* data;
    const char* reason;
  } refused[] = {
      {R"({"icon":"missing.png"})", "has no file \"missing.png\""},
      {R"({"icon":"../secret.ico"})", "must name a file of the app"},
      {R"({"icon":"C:\\Windows\\x.ico"})", "must name a file of the app"},
      {R"({"icon":"/etc/x.png"})", "must name a file of the app"},
      {R"({"icon":"notes.txt"})", "neither a .png nor an .ico"},
      {R"({"icon":"big.png"})", "larger than 1 MB"},
      {R"({"tooltip":"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"})",
       "tooltip is longer than 127"},
      {R"({"menuJson":"[{\"label\":\"x\"}]"})", "has no id"},
  };
  for (const auto& c : refused) {
    const std::string result = Result(F::TrayShow, c.data);
    EXPECT_NE(result.find(c.reason), std::string::npos) << c.data << " -> " << result;
  }
  // No refused call shows a tray, so it stays hidden after the TrayHide above.
  EXPECT_FALSE(desktop.tray);
}

TEST_F(DesktopCallsTest, ShortcutsAreCheckedKeptAndAllReleasedAtTheEnd) {
  // Registering this one makes the desktop throw, as if another program held it.
  desktop.heldElsewhere = {"Ctrl+Alt+J"};
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"ctrl+alt+k"})"), "true");
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"Alt+Ctrl+K"})"), "true");  // the same one: once
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"Shift+F9"})"), "true");
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"Ctrl+Alt+J"})"),
            "rejected: The shortcut Ctrl+Alt+J is in use by another program");
  // A shortcut with only Shift as its modifier is refused before it reaches the desktop.
  EXPECT_NE(Result(F::ShortcutRegister, R"({"accelerator":"Shift+K"})").find("needs Ctrl, Alt or Super"),
            std::string::npos);
  EXPECT_NE(Result(F::ShortcutRegister, R"({"accelerator":"Ctrl+Nope"})").find("is no key"), std::string::npos);
  // Unregister reports whether the shortcut was held, so releasing it twice gives true then false.
  EXPECT_EQ(Result(F::ShortcutUnregister, R"({"accelerator":"Shift+F9"})"), "true");
  EXPECT_EQ(Result(F::ShortcutUnregister, R"({"accelerator":"Shift+F9"})"), "false");
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"Super+1"})"), "true");
  EXPECT_EQ(Result(F::TrayShow, R"({"tooltip":"T"})"), "true");
  // Cleared so the log holds only what happens when the desktop calls end.
  desktop.log.clear();
  module.SetDesktop(nullptr);  // as the program ends
  // Shortcuts still held are released in registration order, Ctrl+Alt+K appearing once despite two
  // registrations. Shift+F9 is not released again, and the tray is hidden after the shortcuts.
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"release Ctrl+Alt+K", "release Super+1", "tray hidden"}));
  // After the module drops its desktop calls, the shortcut handler passed through SetEvents is
  // empty.
  EXPECT_FALSE(desktop.events.shortcut);
}

TEST_F(DesktopCallsTest, AMissingFeatureIsSaidByIsSupportedAndItsCallsAreRefusedWithTheReason) {
  // A non-empty reason marks the feature missing: IsSupported gives false, and the register call
  // is rejected with this text as is.
  desktop.missing[TDesktopFeature::Shortcuts] = "Global shortcuts are not available on Wayland";
  EXPECT_EQ(Result(F::ShortcutIsSupported), "false");
  EXPECT_EQ(Result(F::TrayIsSupported), "true");
  EXPECT_EQ(Result(F::ShortcutRegister, R"({"accelerator":"Ctrl+Alt+K"})"),
            "rejected: Global shortcuts are not available on Wayland");
  // Without desktop calls, any desktop call is rejected with one fixed message.
  module.SetDesktop(nullptr);
  EXPECT_EQ(Result(F::NotificationShow, R"({"title":"x"})"), "rejected: This program has no desktop services");
}

TEST_F(DesktopCallsTest, NotificationsMenusAndAutostartPassTheirCheckedArguments) {
  EXPECT_EQ(Result(F::NotificationShow, R"({"title":"Done","body":"3 files"})"), "true");
  // A notification needs a title or a body; the title check below refuses 64 characters, one over
  // 63.
  EXPECT_EQ(Result(F::NotificationShow, "{}"), "rejected: A notification needs a title or a body");
  EXPECT_NE(
      Result(F::NotificationShow, R"({"title":"0123456789012345678901234567890123456789012345678901234567890123"})")
          .find("title is longer than 63"),
      std::string::npos);
  // A popup must have items, while an empty or absent list for the window menu is accepted and
  // removes the bar ("window menu 0").
  EXPECT_EQ(Result(F::MenuPopup, R"({"itemsJson":"[]"})"), "rejected: The menu has no items");
  EXPECT_EQ(Result(F::MenuSetWindowMenu, R"({"itemsJson":"[{\"label\":\"Edit\",\"submenu\":[{\"role\":\"copy\"}]}]"})"),
            "true");
  EXPECT_EQ(Result(F::MenuSetWindowMenu, "{}"), "true");  // no items: no bar
  // Refused calls never reach the desktop, so only the three accepted calls are logged.
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"notification Done|3 files", "window menu 1", "window menu 0"}));

  EXPECT_EQ(Result(F::AutostartIsEnabled), "false");
  // argsJson is JSON inside a JSON string, so its quotes are escaped twice; "a b" stays one
  // argument with its space.
  EXPECT_EQ(Result(F::AutostartEnable, R"({"argsJson":"[\"--hidden\",\"a b\"]"})"), "true");
  EXPECT_EQ(desktop.autostart, (std::vector<ustring>{u"--hidden", u"a b"}));
  EXPECT_EQ(Result(F::AutostartIsEnabled), "true");
  // After both decodings the argument holds a real line break, which is refused.
  EXPECT_EQ(Result(F::AutostartEnable, R"({"argsJson":"[\"a\\nb\"]"})"),
            "rejected: an argument holds a line break or NUL");
  EXPECT_EQ(Result(F::AutostartEnable, R"({"argsJson":"[1]"})"), "rejected: args must be an array of strings");
  EXPECT_EQ(Result(F::AutostartEnable, R"({"argsJson":"[[\"x\"]]"})"), "rejected: args must be an array of strings");
  EXPECT_EQ(Result(F::AutostartDisable), "true");
  EXPECT_EQ(Result(F::AutostartIsEnabled), "false");

  // window belongs to the bridge fixture; hide and show set its visible flag.
  EXPECT_EQ(Result(F::WindowHide), "true");
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(Result(F::WindowShow), "true");
  EXPECT_TRUE(window.visible);
}

}  // namespace
}  // namespace vantrel
