/*
 * Tests start-up through RunProgram: a package built with test::MakePackage is placed after a fake
 * program image and run against FakeStartupHost, which records each dialog, error, folder, style,
 * mutex, activation, password prompt and registration instead of touching the system. Each test
 * checks the exit code, those records and the TStartupValues that RunProgram filled. The fixture
 * clears values_ on every run but leaves the host alone, so tests that loop over cases assign a
 * fresh FakeStartupHost first. Together the tests pin down the vtl.ini keys, the identifier rules,
 * single-instance handling and --register / --unregister.
 */
#include "runtime/exe_zip_loader.h"

#include <gtest/gtest.h>

#include <utility>

#include "shared/base/errors.h"
#include "shared/edge/edge_loader_path.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

// Keeps every argument of one MessageDlg call, so a test can check text, type, buttons, captions
// and title together.
struct ShownDialog {
  ustring msg;
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  std::vector<ustring> captions;
  ustring title;
};

// Records what start-up asks of the system.
class FakeStartupHost : public IStartupHost {
 public:
  std::vector<ustring> args;
  ustring language = u"en";
  bool mutexExists = false;
  bool passwordAccepted = true;
  bool childProof = false;     // a running instance handed this process its proof
  bool childInstance = false;  // what the main window was told

  std::vector<ShownDialog> dialogs;
  std::vector<std::string> applicationErrors;
  std::vector<ustring> folders, styles, mutexes, activated;
  std::vector<std::pair<ustring, ustring>> passwordPrompts;
  int provisioned = 0, windows = 0;
  std::vector<std::pair<TShellApp, bool>> registrations;

  std::vector<ustring> CommandLineArgs() const override { return args; }
  ustring UserLanguageCode() const override { return language; }
  int MessageDlg(const ustring& msg, TMsgDlgType type, TMsgDlgButtons buttons, const std::vector<ustring>& captions,
                 const ustring& title) override {
    dialogs.push_back({msg, type, buttons, captions, title});
    // Every dialog is answered with Yes, the only button the no-package dialog offers.
    return kModalResultYes;
  }
  void ShowApplicationError(const std::string& message) override { applicationErrors.push_back(message); }
  // A fixed path ending in a backslash; the expected data, browser and loader paths in the tests
  // are built on it.
  ustring LocalAppDataDirPath() const override { return u"C:\\Users\\u\\AppData\\Local\\"; }
  void ForceDirectories(const ustring& path) override { folders.push_back(path); }
  void SelectStyle(const ustring& name) override { styles.push_back(name); }
  void ProvisionBrowserRuntime(TStartupValues&) override { ++provisioned; }
  // std::exchange hands out the proof and clears it, so one host gives it out only once.
  bool TakeChildInstanceProof() override { return std::exchange(childProof, false); }
  bool PasswordGate(const ustring& caption, const ustring& password) override {
    passwordPrompts.emplace_back(caption, password);
    return passwordAccepted;
  }
  bool CreateInstanceMutex(const ustring& name) override {
    mutexes.push_back(name);
    // Returns mutexExists; the instance tests set it to true for a launch where another instance
    // already holds the name.
    return mutexExists;
  }
  void ActivateRunningInstance(const ustring& appId) override { activated.push_back(appId); }
  void ChangeShellRegistration(TShellApp app, bool registering) override {
    registrations.push_back({std::move(app), registering});
  }
  void RunMainWindow(TStartupValues& values) override {
    ++windows;
    childInstance = values.ChildInstance;
  }
};

class ExeZipLoaderTest : public ::testing::Test {
 protected:
  int Run(const std::string& ini) {
    std::map<std::string, std::string> entries{{"app/index.html", "<html></html>"}};
    // An empty ini leaves vtl.ini out of the package entirely, which is the first case of
    // MissingIdentityKeys.
    if (!ini.empty()) entries["vtl.ini"] = ini;
    return RunWith(test::MakePackage(entries, kPackagePassword));
  }
  int RunWith(const std::vector<uint8_t>& package) {
    // Every run writes a new program file with the package after a declared 4096-byte image and
    // clears values_; host_ stays as the test set it.
    program_ = std::make_unique<test::FakeProgramImage>(test::MakeProgramFile(dir_, package), 4096);
    values_ = TStartupValues{};
    return RunProgram(host_, *program_, values_);
  }

  test::TempDir dir_;
  FakeStartupHost host_;
  std::unique_ptr<test::FakeProgramImage> program_;
  TStartupValues values_;
};

// ID, Name and DirName are the three keys without which start-up ends quietly, as
// MissingIdentityKeys shows.
const std::string kValidIni = "[App]\r\nID=com.example.demo\r\nName=Demo\r\nDirName=app\r\n";

TEST_F(ExeZipLoaderTest, ValidPackageReachesTheMainWindowWithItsValues) {
  EXPECT_EQ(Run(kValidIni), 0);
  EXPECT_EQ(host_.windows, 1);
  EXPECT_EQ(host_.provisioned, 1);
  EXPECT_TRUE(host_.dialogs.empty());
  EXPECT_EQ(values_.AppID, u"com.example.demo");
  // The index page is given relative to the DirName folder, app.
  EXPECT_EQ(values_.AppIndexHtml, u"index.html");
  EXPECT_EQ(values_.AppDataDirPath, u"C:\\Users\\u\\AppData\\Local\\com.example.demo\\");
  // Browser data and the WebView2 loader go in a Win64 folder under the app's own folder;
  // EdgeLoaderPath is a global that the run sets.
  EXPECT_EQ(values_.BrowserDataDirPath, u"C:\\Users\\u\\AppData\\Local\\com.example.demo\\Win64\\");
  EXPECT_EQ(EdgeLoaderPath, u"C:\\Users\\u\\AppData\\Local\\com.example.demo\\Win64\\WebView2LoaderWin64.dll");
  // The app data folder is made before the browser data folder.
  EXPECT_EQ(host_.folders, (std::vector<ustring>{values_.AppDataDirPath, values_.BrowserDataDirPath}));
  EXPECT_EQ(host_.mutexes, std::vector<ustring>{u"com.example.demo"});
  EXPECT_TRUE(host_.styles.empty());
  TMemoryStream page;
  // The entry is still found under an upper-case name, so lookups in the package ignore case.
  EXPECT_TRUE(values_.ExeZip->Extract(std::string("APP/INDEX.HTML"), page));
}

TEST_F(ExeZipLoaderTest, NoPackageShowsMessageFiveInTheUsersLanguage) {
  host_.language = u"es";
  // An empty tail means no package: one Spanish error dialog with a single Yes button captioned
  // Aceptar, then exit code 0.
  EXPECT_EQ(RunWith({}), 0);
  ASSERT_EQ(host_.dialogs.size(), 1u);
  const ShownDialog& d = host_.dialogs[0];
  EXPECT_EQ(d.msg, u"Esta no es una aplicación de Windows válida.");
  EXPECT_EQ(d.type, TMsgDlgType::Error);
  EXPECT_EQ(d.buttons, mbYes);
  EXPECT_EQ(d.captions, std::vector<ustring>{u"Aceptar"});
  EXPECT_EQ(d.title, u"Error");
  EXPECT_EQ(host_.windows, 0);
}

TEST_F(ExeZipLoaderTest, MissingIdentityKeysEndQuietly) {
  // In order: no vtl.ini, no ID, an empty ID, an ID line without '=', no Name, and no DirName;
  // each ends with code 0 and no dialog, folder or window.
  for (const std::string& ini :
       {std::string(), std::string("[App]\nName=Demo\nDirName=app\n"),
        std::string("[App]\nID=\nName=Demo\nDirName=app\n"), std::string("[App]\nID\nName=Demo\nDirName=app\n"),
        std::string("[App]\nID=x\nDirName=app\n"), std::string("[App]\nID=x\nName=y\n")}) {
    host_ = FakeStartupHost{};
    EXPECT_EQ(Run(ini), 0);
    EXPECT_TRUE(host_.dialogs.empty());
    EXPECT_TRUE(host_.folders.empty());
    EXPECT_EQ(host_.windows, 0);
  }
}

TEST_F(ExeZipLoaderTest, DamagedPackageIsAnApplicationErrorWithExitCodeOne) {
  // 5000 bytes of 0x42 hold no ZIP records, so reading fails and exit code 1 follows.
  EXPECT_EQ(RunWith(std::vector<uint8_t>(5000, 0x42)), 1);
  ASSERT_EQ(host_.applicationErrors.size(), 1u);
  EXPECT_NE(host_.applicationErrors[0].find("not a readable ZIP archive"), std::string::npos);
  EXPECT_EQ(host_.windows, 0);

  host_ = FakeStartupHost{};
  auto truncated = test::MakePackage({{"vtl.ini", kValidIni}}, kPackagePassword);
  // Halving drops the end of the archive, where a ZIP keeps its central directory, so this package
  // also fails with code 1.
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(RunWith(truncated), 1);
  EXPECT_EQ(host_.applicationErrors.size(), 1u);
}

TEST_F(ExeZipLoaderTest, WrongPasswordPackageIsAnApplicationError) {
  // The package is encrypted with "other" instead of kPackagePassword, so reading vtl.ini fails.
  EXPECT_EQ(RunWith(test::MakePackage({{"vtl.ini", kValidIni}}, "other")), 1);
  EXPECT_EQ(host_.applicationErrors.size(), 1u);
}

TEST_F(ExeZipLoaderTest, ThemeOtherThanWindowsGoesToTheStyleManagerUnchanged) {
  // Only the exact value Windows keeps the default look; the comparison is case-sensitive, so
  // "windows" goes to SelectStyle as written.
  EXPECT_EQ(Run(kValidIni + "Theme=Windows\r\n"), 0);
  EXPECT_TRUE(host_.styles.empty());
  EXPECT_EQ(Run(kValidIni + "Theme=windows\r\n"), 0);
  EXPECT_EQ(host_.styles, std::vector<ustring>{u"windows"});
}

TEST_F(ExeZipLoaderTest, PasswordGateRunsWithTheNameAsCaption) {
  host_.passwordAccepted = false;
  EXPECT_EQ(Run(kValidIni + "Password=s3cret\r\n"), 0);
  // The Name value is the caption and the Password value is passed as written; a refusal ends with
  // code 0 and no window.
  EXPECT_EQ(host_.passwordPrompts, (std::vector<std::pair<ustring, ustring>>{{u"Demo", u"s3cret"}}));
  EXPECT_EQ(host_.windows, 0);

  host_ = FakeStartupHost{};
  EXPECT_EQ(Run(kValidIni + "Password=s3cret\r\n"), 0);
  EXPECT_EQ(host_.windows, 1);
}

// The child-window arguments (identifier, address) count only with the
// proof a running instance hands over: written by anyone else they are
// ignored, and the password is asked as for any start.
TEST_F(ExeZipLoaderTest, InstanceRules) {
  // A child instance needs exactly two arguments, the first equal to the ID, plus the proof; it
  // then skips the password and opens its window although the mutex exists. Otherwise an existing
  // mutex leads to activating the running instance, and AllowInstances=1 creates no mutex at all.
  struct Case {
    std::vector<ustring> args;
    bool proof;
    bool allowInstances;
    bool mutexExists;
    bool expectPrompt;
    bool expectMutex;
    bool expectWindow;  // otherwise the running instance is brought forward
  } cases[] = {
      {{}, false, false, false, true, true, true},
      {{}, false, false, true, true, true, false},  // second plain launch: asks, then ends quietly
      {{u"com.example.demo", u"file:///app/x.html"}, true, false, true, false, true, true},   // child instance
      {{u"com.example.demo", u"file:///app/x.html"}, false, false, true, true, true, false},  // no proof
      {{u"com.example.demo", u"file:///app/x.html"}, false, false, false, true, true, true},
      {{u"com.example.demo"}, true, false, true, true, true, false},                // one argument: not a child
      {{u"COM.EXAMPLE.DEMO", u"file:///x"}, true, false, true, true, true, false},  // exact comparison
      {{u"com.example.demo", u"a", u"b"}, true, false, true, true, true, false},
      {{}, false, true, true, true, false, true},  // any number of instances, no mutex
  };
  for (const auto& c : cases) {
    host_ = FakeStartupHost{};
    host_.args = c.args;
    host_.childProof = c.proof;
    host_.mutexExists = c.mutexExists;
    const std::string ini = kValidIni + "Password=pw\r\n" + (c.allowInstances ? "AllowInstances=1\r\n" : "");
    EXPECT_EQ(Run(ini), 0);
    // The label is the case's index in the table.
    const std::string label = std::to_string(&c - cases);
    EXPECT_EQ(!host_.passwordPrompts.empty(), c.expectPrompt) << label;
    EXPECT_EQ(!host_.mutexes.empty(), c.expectMutex) << label;
    EXPECT_EQ(host_.windows == 1, c.expectWindow) << label;
    EXPECT_EQ(host_.activated, c.expectWindow ? std::vector<ustring>{} : std::vector<ustring>{u"com.example.demo"})
        << label;
    if (c.expectWindow) {
      // Only the child instance, the one case that skips the prompt, has ChildInstance set when
      // the main window runs.
      EXPECT_EQ(host_.childInstance, !c.expectPrompt) << label << ": the window shows the address";
    }
  }
}

// Identifiers that would name something else than a folder of their own are
// refused before any folder is made (the folder may later be deleted).
TEST_F(ExeZipLoaderTest, IdentifierRule) {
  // Refused are device names such as CON, NUL, COM1 and LPT9 in any letter case, even with an
  // extension, along with "." and "..", path separators, a drive colon, wildcards, quotes, angle
  // brackets, pipes, a tab and a trailing dot. COM10, console, spaces and non-ASCII UTF-8 pass.
  const struct {
    const char* id;
    bool usable;
  } cases[] = {
      {"com.example.demo", true},
      {"My App 2", true},
      {"caf\xC3\xA9", true},
      {"con.app", false},
      {".", false},
      {"..", false},
      {"a\\b", false},
      {"a/b", false},
      {"C:x", false},
      {"a*", false},
      {"a?", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"a\tb", false},
      {"app.", false},
      {"CON", false},
      {"nul", false},
      {"Com1", false},
      {"LPT9.txt", false},
      {"COM10", true},
      {"console", true},
  };
  for (const auto& c : cases) {
    host_ = FakeStartupHost{};
    const int code = Run("[App]\r\nID=" + std::string(c.id) + "\r\nName=N\r\nDirName=app\r\n");
    // A usable identifier runs with code 0 and gets its folders; a refused one gives code 1, no
    // folder, and a single error containing "cannot be used".
    EXPECT_EQ(code, c.usable ? 0 : 1) << c.id;
    EXPECT_EQ(host_.folders.empty(), !c.usable) << c.id;
    if (!c.usable) {
      ASSERT_EQ(host_.applicationErrors.size(), 1u) << c.id;
      EXPECT_NE(host_.applicationErrors[0].find("cannot be used"), std::string::npos) << host_.applicationErrors[0];
    }
  }
}

TEST(AppDataFolderFor, IsTheIdentifiersOwnFolderOrNothing) {
  // With or without a trailing backslash on the base, the result is the base, a backslash, the
  // identifier and a backslash.
  EXPECT_EQ(AppDataFolderFor(u"C:\\L\\", u"com.x"), u"C:\\L\\com.x\\");
  EXPECT_EQ(AppDataFolderFor(u"C:\\L", u"com.x"), u"C:\\L\\com.x\\");
  // A trailing space never comes out of vtl.ini, but may from elsewhere.
  for (const char16_t* bad : {u"", u".", u"..", u"a\\..", u"..\\x", u"app "}) {
    EXPECT_THROW(AppDataFolderFor(u"C:\\L\\", bad), EVantrelError);
  }
}

TEST_F(ExeZipLoaderTest, AllowInstancesTrueAsWordReadsAsFalse) {
  host_.mutexExists = true;
  // The word true does not turn AllowInstances on: with the mutex already held, the launch opens
  // no window.
  EXPECT_EQ(Run(kValidIni + "AllowInstances=true\r\n"), 0);
  EXPECT_EQ(host_.windows, 0);
}

TEST(IncludeTrailingBackslash, AddsOnlyWhenMissing) {
  EXPECT_EQ(IncludeTrailingBackslash(u"C:\\a"), u"C:\\a\\");
  EXPECT_EQ(IncludeTrailingBackslash(u"C:\\a\\"), u"C:\\a\\");
}

// A development build's address comes from its own entry only, and only a
// valid one; a vtl.ini key of that name does nothing.
TEST_F(ExeZipLoaderTest, TheDevServerAddressComesFromItsOwnEntry) {
  // Builds a package with the extra entries, runs it on a fresh host and returns the DevUrl that
  // start-up chose.
  const auto run = [&](std::map<std::string, std::string> extra, const std::string& ini) {
    std::map<std::string, std::string> entries{{"app/index.html", "<html></html>"}, {"vtl.ini", ini}};
    entries.insert(extra.begin(), extra.end());
    host_ = FakeStartupHost{};
    EXPECT_EQ(RunWith(test::MakePackage(entries, kPackagePassword)), 0);
    return values_.DevUrl;
  };
  // The trailing CRLF in vtl.dev is dropped; a javascript: address is refused and leaves DevUrl
  // empty, as does a DevUrl key in vtl.ini.
  EXPECT_EQ(run({{"vtl.dev", "http://localhost:5173/\r\n"}}, kValidIni), u"http://localhost:5173/");
  EXPECT_EQ(run({{"vtl.dev", "javascript:alert(1)"}}, kValidIni), u"");
  EXPECT_EQ(run({}, kValidIni + "DevUrl=http://localhost:5173/\r\n"), u"");
}

// --register / --unregister as the only argument change the user's
// registrations and end without a browser, a prompt or a window; anything
// else (a link, a file, more arguments) starts the app as usual.
TEST_F(ExeZipLoaderTest, RegistrationArguments) {
  // FileTypes ".demo, note2" becomes .demo and .note2: the space after the comma is dropped and
  // the missing dot is added.
  const std::string ini = kValidIni + "Password=pw\r\nLinkSchemes=demo-app\r\nFileTypes=.demo, note2\r\n";
  // Only a single, lower-case --register or --unregister changes registrations; an extra argument,
  // upper case or a link starts the app normally.
  const struct {
    std::vector<ustring> args;
    int registrations;
    bool registering;
  } cases[] = {
      {{u"--register"}, 1, true},  {{u"--unregister"}, 1, false},        {{u"--register", u"x"}, 0, false},
      {{u"--REGISTER"}, 0, false}, {{u"demo-app://open?x=1"}, 0, false},
  };
  for (const auto& c : cases) {
    host_ = FakeStartupHost{};
    host_.args = c.args;
    EXPECT_EQ(Run(ini), 0);
    const std::string label = Utf16ToUtf8(c.args[0]);
    ASSERT_EQ(static_cast<int>(host_.registrations.size()), c.registrations) << label;
    // A registration run opens no window, and a normal start opens exactly one.
    EXPECT_EQ(host_.windows, 1 - c.registrations) << label;
    if (c.registrations == 0) continue;
    EXPECT_EQ(host_.registrations[0].second, c.registering) << label;
    const TShellApp& app = host_.registrations[0].first;
    EXPECT_EQ(app.appId, u"com.example.demo");
    EXPECT_EQ(app.appName, u"Demo");
    EXPECT_EQ(app.associations.linkSchemes, std::vector<ustring>{u"demo-app"});
    EXPECT_EQ(app.associations.fileTypes, (std::vector<ustring>{u".demo", u".note2"}));
    // Registering asks for no password and provisions no browser, even though this ini sets
    // Password.
    EXPECT_TRUE(host_.passwordPrompts.empty()) << label;
    EXPECT_EQ(host_.provisioned, 0) << label;
  }
  // A name that may not be registered is an error naming it; nothing changes.
  host_ = FakeStartupHost{};
  host_.args = {u"--register"};
  // https may not be claimed as a link scheme: exit code 1, no registration, and an error naming
  // both the key and the value.
  EXPECT_EQ(Run(kValidIni + "LinkSchemes=https\r\n"), 1);
  EXPECT_TRUE(host_.registrations.empty());
  ASSERT_EQ(host_.applicationErrors.size(), 1u);
  EXPECT_NE(host_.applicationErrors[0].find("LinkSchemes: \"https\""), std::string::npos);
}

}  // namespace
}  // namespace vantrel
