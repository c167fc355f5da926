// vtl.ini's one table of keys: values the program would misread are found
// with their line and what is allowed, docs/configuration.md lists the table as it is,
// and the starter packs as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/base/errors.h"
#include "shared/base/text_file.h"
#include "shared/config/config_keys.h"
#include "shared/config/dev_build.h"
#include "shared/config/mem_ini_file.h"
#include "tests/unit/test_support.h"
#include "tools/pack/pack_job.h"
#include "tools/pack/project_check.h"
#include "tools/pack/starter.h"

namespace vantrel {
namespace {

// Check returns every problem in the text. Each carries its 1-based line (0 when a key is missing
// altogether), its key, its text and whether it is only a warning.
std::vector<TConfigProblem> Check(const std::string& ini) { return CheckConfigLines(SplitLines(Utf8ToUtf16(ini))); }

const std::string kValid = "[App]\nID=com.example.x\nName=X\nDirName=app\n";

TEST(ConfigKeys, BadValuesAreFoundWithTheirLineAndWhatIsAllowed) {
  const struct {
    const char* line;  // added as line 5
    const char* key;
    const char* says;
  } cases[] = {
      {"AllowInstances=true", "AllowInstances",
       "\"true\" is not a number (the program would read it as 0); allowed: 0 or 1"},
      {"Width=wide", "Width", "allowed: a whole number of pixels from 1 to 32767"},
      {"Width=0", "Width", "\"0\" is out of range"},
      {"height=-5", "Height", "out of range"},
      {"MaxWidth=40000", "MaxWidth", "up to 32767"},
      {"WindowBorder=7", "WindowBorder", "allowed: 0 none, 1 single, 2 sizeable"},
      {"WindowStyle=2", "WindowStyle", "0 normal window, 1 full screen"},
      {"InstallIndicatorType=3", "InstallIndicatorType", "0 momentum dots"},
      {"InstallFormColor=0x12345678", "InstallFormColor", "is not a colour"},
      {"InstallFormColor=0xFF0000FF", "InstallFormColor", "is not a colour"},
      {"Theme=Dark", "Theme", "allowed: Windows"},
      {"TrustedOrigins=https://ok.example, example.com", "TrustedOrigins", "\"example.com\" is not an origin"},
      {"TrustedOrigins=https://user@example.com", "TrustedOrigins", "is not an origin"},
      {"TrustedOrigins=http://localhost:99999", "TrustedOrigins", "is not an origin"},
      {"FileScope=$APPDATA;$HOME\\x", "FileScope", "\"$HOME\\x\" starts with an unknown variable"},
      {"FileScope=relative\\folder", "FileScope", "is not an absolute folder"},
      {"FileScope=1:\\folder", "FileScope", "is not an absolute folder"},
      {"LinkSchemes=https", "LinkSchemes", "browsers or Windows handle this scheme"},
      {"FileTypes=.exe", "FileTypes", "Windows runs files of this type"},
      {"ID=a/b", "ID", "cannot be used"},
  };
  for (const auto& c : cases) {
    const auto problems = Check(kValid + c.line + "\n");
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_EQ(problems[0].line, 5) << c.line;
    EXPECT_EQ(problems[0].key, c.key) << c.line;
    EXPECT_NE(problems[0].text.find(c.says), std::string::npos) << c.line << ": " << problems[0].text;
    EXPECT_FALSE(problems[0].warning) << c.line;
  }
}

TEST(ConfigKeys, GoodValuesAndOtherSectionsPass) {
  // Both $ and 0x hex forms are accepted and an empty value passes. Keys under [Other], even a bad
  // Width, are not checked.
  EXPECT_TRUE(Check(kValid + "AllowInstances=1\nWidth=$400\nHeight=0x300\nInstallFormColor=$FF00001A\n"
                             "InstallFormColor=0x00FF8800\nTheme=Windows\nWindowBorder=5\n"
                             "TrustedOrigins=https://example.com, http://localhost:5173/, http://[::1]:8080\n"
                             "FileScope=$APPDATA;$documents\\Notes;C:\\Data;\\\\server\\share;//nas/files\n"
                             "Allow=files.read, store\nLinkSchemes=notes\nFileTypes=.note\nMinWidth=300\nMaxWidth=900\n"
                             "Width=\n[Other]\nWidth=wide\nUnknown=whatever\n")
                  .empty());
}

TEST(ConfigKeys, WholeFileProblems) {
  const auto missing = Check("[App]\nName=X\n");
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].key, "ID");
  EXPECT_EQ(missing[0].line, 0);
  EXPECT_EQ(missing[1].key, "DirName");
  // A minimum above its maximum: the window could never be sized.
  const auto limits = Check(kValid + "MaxHeight=300\nMinHeight=500\n");
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].line, 6);
  EXPECT_NE(limits[0].text.find("above MaxHeight 300"), std::string::npos) << limits[0].text;
  // A group of no name is refused as the program refuses its calls: a warning.
  const auto groups = Check(kValid + "Allow=files.read, clipbord\n");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].warning);
  EXPECT_EQ(DescribeProblem("vtl.ini", groups[0]),
            "\"vtl.ini\", line 5: [App] Allow: \"clipbord\" names no group of calls; allowed: comma-separated: "
            "files.read, files.write, shell, window, clipboard, store, updater, tray, menu, notifications, shortcuts, "
            "autostart");
  // A key of no meaning (a typo) is said with its line; the program goes on without it.
  const auto typo = Check(kValid + "Widht=900\n");
  ASSERT_EQ(typo.size(), 1u);
  EXPECT_TRUE(typo[0].warning);
  EXPECT_EQ(DescribeProblem("vtl.ini", typo[0]),
            "\"vtl.ini\", line 5: [App] Widht: the program does not know this key (a typo?)");
  // A path after a trusted origin plays no part: said, not refused.
  const auto path = Check(kValid + "TrustedOrigins=https://example.com/app/\n");
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(path[0].warning);
  EXPECT_NE(path[0].text.find("only its origin"), std::string::npos) << path[0].text;
}

TEST(ConfigKeys, TheProgramReadsTheTablesDefaults) {
  TMemIniFile empty;
  // An empty file must give each key's defaultText, so the table and the reader agree on defaults.
  for (const TConfigKey& key : ConfigKeys()) {
    const ustring expected = Utf8ToUtf16(key.defaultText);
    EXPECT_EQ(ConfigText(empty, key.name), expected) << key.name;
  }
  TMemIniFile ini;
  ini.SetStrings({u"[App]", u"Width=wide", u"AllowInstances=true", u"InstallFormColor=$FF00001A"});
  // Width=wide reads as 800, and AllowInstances=true reads as false because it is not a number.
  // $FF00001A is read as hex.
  EXPECT_EQ(ConfigInteger(ini, "Width"), 800);
  EXPECT_FALSE(ConfigBool(ini, "AllowInstances"));
  EXPECT_EQ(ConfigColour(ini, "InstallFormColor"), 0xFF00001Au);
}

TEST(ConfigKeys, TheReadmeListsTheTableAsItIs) {
  std::ifstream readme(std::string(VANTREL_SOURCE_DIR) + "/docs/configuration.md");
  ASSERT_TRUE(readme) << "docs/configuration.md not found from the source tree";
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  // The text between these two markers must equal ConfigKeysMarkdown() exactly.
  const std::string begin = "<!-- vtl.ini keys: printed by `vantrel-pack keys` -->\n", end = "<!-- end of keys -->";
  // Adding begin.size() to from skips the opening marker, so only the table is compared.
  const size_t from = all.find(begin), to = all.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(all.substr(from + begin.size(), to - from - begin.size()), ConfigKeysMarkdown())
      << "run: build/native/tools/pack/vantrel-pack keys, and put its table into docs/configuration.md";
}

TEST(DevBuild, OnlyWebAddressesOfAServerAreDevServers) {
  const struct {
    const char16_t* url;
    bool accepted;
  } cases[] = {
      {u"http://localhost:5173", true},  {u"https://dev.example:8443/app/?x=1", true},
      {u"http://127.0.0.1:3000/", true}, {u"", false},
      {u"localhost:5173", false},        {u"file:///C:/app/index.html", false},
      {u"javascript:alert(1)", false},   {u"http://", false},
      {u"http://:80/", false},           {u"http://user:pw@host/", false},
      {u"http://host/a b", false},       {u"http://host/\n", false},
  };
  // An empty result from DevUrlProblem means accepted. Only http or https addresses with a host
  // pass; no scheme, no host, credentials, spaces or control characters are refused.
  for (const auto& c : cases) EXPECT_EQ(DevUrlProblem(c.url).empty(), c.accepted) << Utf16ToUtf8(c.url);
}

TEST(Starter, PacksAsWrittenAndIsNeverWrittenTwice) {
  test::TempDir dir;
  const std::string project = dir.File("My Notes");
  pack::WriteStarter(project);
  const pack::CheckReport report = pack::CheckProject(project + "/vtl.ini", project + "/app");
  // The streamed errors[0] is evaluated only when the expectation fails, so an empty list is never
  // indexed.
  EXPECT_TRUE(report.errors.empty()) << report.errors[0];
  EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];
  const std::vector<uint8_t> bytes = test::ReadBytes(project + "/vtl.ini");
  TMemIniFile ini;
  ini.SetStrings(SplitLines(DecodeTextWithBom(bytes.data(), bytes.size())));
  // The project folder My Notes gives the Name My Notes and the ID com.example.my-notes.
  EXPECT_EQ(ConfigText(ini, "ID"), u"com.example.my-notes");
  EXPECT_EQ(ConfigText(ini, "Name"), u"My Notes");
  EXPECT_TRUE(ConfigBool(ini, "SecureOrigin"));
  for (const TConfigKey& key : ConfigKeys()) {
    const std::string text(bytes.begin(), bytes.end());
    // Each find gives npos when the key is absent, so the sum equals 2 * npos only when the key
    // appears neither set nor commented out with a leading ;.
    EXPECT_NE(text.find(std::string("\n") + key.name + "=") + text.find(std::string("\n;") + key.name + "="),
              2 * std::string::npos)
        << key.name << " is not in the starter's vtl.ini";
  }
  // A second WriteStarter into the same folder throws, so an existing project is not written over.
  EXPECT_THROW(pack::WriteStarter(project), EVantrelError);
}

TEST(PackChecks, APackWithBadValuesNamesEveryOneAndWritesNothing) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("web"));
  test::WriteText(dir.File("web/index.html"), "<h1>hi</h1>");
  test::WriteText(dir.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\nWidth=wide\nAllowInstances=yes\n");
  pack::PackJob job;
  job.runtimePath = VANTREL_RUNTIME_EXE;
  job.appDir = dir.File("web");
  job.iniPath = dir.File("vtl.ini");
  job.noLoader = true;
  job.outputPath = dir.File("out.exe");
  try {
    pack::RunPackJob(job);
    ADD_FAILURE() << "packed with bad values";
  } catch (const EVantrelError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("vtl.ini\", line 5: [App] Width: \"wide\" is not a number"), std::string::npos) << text;
    EXPECT_NE(text.find("vtl.ini\", line 6: [App] AllowInstances: \"yes\""), std::string::npos) << text;
  }
  // The refused pack leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.exe")));
}

}  // namespace
}  // namespace vantrel
