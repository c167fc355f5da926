/*
 * Tests RunPackJob, which writes a runtime followed by a password-protected zip package, and
 * CollectEntries, which lists the entries to pack without writing anything. The fixture builds a
 * small PE image, a web folder with two files, a vtl.ini and a loader file in a temporary folder,
 * and points job_ at them. Each test then changes job_ fields or rewrites files before packing.
 * ExpectFailure checks the error message and that no output is left behind, and warnings are
 * captured through job_.onWarning.
 */
#include "tools/pack/inspect.h"
#include "tools/pack/pack_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/base/errors.h"
#include "runtime/startup_values.h"
#include "shared/config/desktop_entry.h"
#include "shared/update/app_version.h"
#include "shared/package/zip_archive.h"
#include "tests/unit/test_support.h"

namespace vantrel::pack {
namespace {

namespace fs = std::filesystem;

class PackJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A minimal PE image from the test helpers is used as the runtime, and RunPackJob copies it
    // unchanged to the start of the output.
    test::WriteBytes(dir_.File("runtime.exe"), test::MakePeImage({{1024, 3072}}, 4096));
    fs::create_directories(dir_.File("web/css"));
    test::WriteText(dir_.File("web/index.html"), "<h1>hi</h1>");
    test::WriteText(dir_.File("web/css/site.css"), "body{}");
    // DirName=site differs from the folder name web, so the tests can tell that packed names come
    // from the configuration and not from the folder.
    test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\n");
    // Packed under the name WebView2LoaderWin64.dll, as the expected entry lists show.
    test::WriteText(dir_.File("loader.dll"), "MZloader");
    job_.runtimePath = dir_.File("runtime.exe");
    job_.appDir = dir_.File("web");
    job_.iniPath = dir_.File("vtl.ini");
    job_.loaderPath = dir_.File("loader.dll");
    job_.outputPath = dir_.File("out.exe");
  }

  // Fails unless packing stops with a message holding `messagePart` and
  // naming `file` (when given), and leaves no output behind.
  void ExpectFailure(const std::string& messagePart, const std::string& file = "") {
    try {
      RunPackJob(job_);
      ADD_FAILURE() << "expected an error containing " << messagePart;
    } catch (const EVantrelError& error) {
      EXPECT_NE(std::string(error.what()).find(messagePart), std::string::npos) << error.what();
      // With the default empty `file`, find returns 0, so this check always passes.
      EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what() << " does not name " << file;
    }
    // Every path under the temporary folder that contains out.exe counts as leftover output, not
    // just the output file itself.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
      EXPECT_EQ(entry.path().string().find("out.exe"), std::string::npos) << "left behind: " << entry.path();
    }
  }

  // Names come in the order CollectEntries packs them, and nothing is written to disk.
  std::vector<std::string> PackedNames() {
    std::vector<std::string> names;
    for (const auto& entry : CollectEntries(job_)) names.push_back(entry.name);
    return names;
  }

  std::string PackedText(const std::string& name) {
    for (const auto& entry : CollectEntries(job_)) {
      if (entry.name != name) continue;
      // Entries made by the packer carry their bytes in memory, and the rest are read from
      // sourcePath, so both kinds can be compared as text.
      if (entry.contents) return std::string(entry.contents->begin(), entry.contents->end());
      const auto bytes = test::ReadBytes(entry.sourcePath);
      return std::string(bytes.begin(), bytes.end());
    }
    ADD_FAILURE() << name << " is not packed";
    return {};
  }

  test::TempDir dir_;
  PackJob job_;
};

// Checks that the runtime's bytes come first, unchanged, and that the package starts right after
// them.
TEST_F(PackJobTest, OutputIsTheRuntimeFollowedByAReadablePackage) {
  RunPackJob(job_);
  const auto out = test::ReadBytes(dir_.File("out.exe"));
  const auto runtime = test::ReadBytes(dir_.File("runtime.exe"));
  ASSERT_GT(out.size(), runtime.size());
  EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), out.begin()));

  auto stream = std::make_shared<TMemoryStream>();
  stream->Write(out.data() + runtime.size(), out.size() - runtime.size());
  TZipArchive zip;
  // The package opens only with kPackagePassword.
  zip.SetPassword(kPackagePassword);
  zip.Open(stream);
  // The order is vtl.ini, the loader, the version entry, and then the app's files under DirName.
  EXPECT_EQ(zip.EntryNames(), (std::vector<std::string>{"vtl.ini", "WebView2LoaderWin64.dll", "vtl-version.txt",
                                                        "site/css/site.css", "site/index.html"}));
  TMemoryStream page;
  ASSERT_TRUE(zip.Extract(std::string("site/index.html"), page));
  EXPECT_EQ(std::string(page.Bytes().begin(), page.Bytes().end()), "<h1>hi</h1>");
}

TEST_F(PackJobTest, DirNameOptionOverridesTheConfigurationInThePackagedIni) {
  job_.dirName = "other";
  const auto entries = CollectEntries(job_);
  EXPECT_EQ(entries.back().name, "other/index.html");
  // The program must look for its pages where they are.
  EXPECT_EQ(PackedText("vtl.ini"), "\xEF\xBB\xBF[App]\r\nID=x\r\nName=X\r\nDirName=other\r\n");

  test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\n");
  // When vtl.ini has no DirName, the option's key is written right after the [App] header.
  EXPECT_EQ(PackedText("vtl.ini"), "\xEF\xBB\xBF[App]\r\nDirName=other\r\nID=x\r\nName=X\r\n");
}

TEST_F(PackJobTest, DirNameComesFromTheConfigurationWhateverTheFolderIsCalled) {
  // A trailing slash or "/." on the folder path does not change the packed names.
  for (const std::string& appDir : {dir_.File("web"), dir_.File("web/"), dir_.File("web/.")}) {
    job_.appDir = appDir;
    EXPECT_EQ(PackedNames().back(), "site/index.html") << appDir;
  }
}

// Every way a program could be made that cannot start, refused with a
// message that names the file at fault.
struct BadInput {
  // Used both as the printed parameter and, through the name generator, as the test's name.
  const char* what;
  const char* ini;  // nullptr keeps the fixture's
  const char* message;
  const char* names;  // file name the message must hold
};

// gtest calls this to print a parameter, so failures show the case label instead of raw bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.what; }

class PackJobBadInputTest : public PackJobTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(PackJobBadInputTest, IsRefusedBeforeAnythingIsWritten) {
  const BadInput& input = GetParam();
  // Every case listed below gives an ini, so the fixture's vtl.ini is replaced each time.
  if (input.ini) test::WriteText(dir_.File("vtl.ini"), input.ini);
  ExpectFailure(input.message, input.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackJobBadInputTest,
    ::testing::Values(
        BadInput{"no ID", "[App]\nName=X\nDirName=site\n", "[App] ID is missing", "vtl.ini"},
        BadInput{"blank ID", "[App]\nID=   \nName=X\nDirName=site\n", "[App] ID is missing", "vtl.ini"},
        BadInput{"no Name", "[App]\nID=x\nDirName=site\n", "[App] Name is missing", "vtl.ini"},
        BadInput{"no DirName", "[App]\nID=x\nName=X\n", "[App] DirName is missing", "vtl.ini"},
        BadInput{"keys outside [App]", "[Other]\nID=x\nName=X\nDirName=site\n", "is missing", "vtl.ini"},
        BadInput{"ID .", "[App]\nID=.\nName=X\nDirName=site\n", "ID \".\" cannot be used", "vtl.ini"},
        BadInput{"ID ..", "[App]\nID=..\nName=X\nDirName=site\n", "ID \"..\" cannot be used", "vtl.ini"},
        BadInput{"ID with backslash", "[App]\nID=a\\b\nName=X\nDirName=site\n", "cannot be used", "vtl.ini"},
        BadInput{"ID with slash", "[App]\nID=a/b\nName=X\nDirName=site\n", "cannot be used", "vtl.ini"},
        BadInput{"ID device", "[App]\nID=nul\nName=X\nDirName=site\n", "device name", "vtl.ini"},
        BadInput{"ID trailing dot", "[App]\nID=app.\nName=X\nDirName=site\n", "ends with a dot", "vtl.ini"},
        BadInput{"browser scheme", "[App]\nID=x\nName=X\nDirName=site\nLinkSchemes=myapp, https\n",
                 "[App] LinkSchemes: \"https\"", "vtl.ini"},
        BadInput{"runnable file type", "[App]\nID=x\nName=X\nDirName=site\nFileTypes=.note,.bat\n",
                 "[App] FileTypes: \".bat\": Windows runs files of this type", "vtl.ini"},
        BadInput{"start page missing", "[App]\nID=x\nName=X\nDirName=site\nIndexHtml=start.html\n",
                 "start page \"start.html\"", "web"}),
    [](const auto& info) {
      std::string name = info.param.what;
      // gtest names allow only letters, digits and underscores, so "ID trailing dot" becomes
      // "ID_trailing_dot".
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// --dev-url makes a development build: the address in an entry of its own,
// which no other option can write; never with an installer.
TEST_F(PackJobTest, ADevelopmentBuildCarriesItsDevServer) {
  job_.devUrl = "http://localhost:5173/";
  EXPECT_EQ(PackedText("vtl.dev"), "http://localhost:5173/");
  RunPackJob(job_);
  EXPECT_NE(InspectProgram(dir_.File("out.exe")).find("Development build of http://localhost:5173/\n"),
            std::string::npos);
  // The successful run left out.exe behind, and ExpectFailure's leftover check would otherwise
  // report it.
  fs::remove(dir_.File("out.exe"));
  // These cover a missing scheme, a scheme other than http, an empty host, user information and a
  // space.
  for (const char* bad : {"localhost:5173", "ftp://x/", "http://", "http://user@host/", "http://a b/"}) {
    job_.devUrl = bad;
    ExpectFailure("--dev-url \"" + std::string(bad) + "\" cannot be used");
  }
  job_.devUrl = "http://localhost:5173/";
  job_.setupPath = dir_.File("setup.exe");
  ExpectFailure("not for installing");
  job_.setupPath.clear();
  job_.devUrl.clear();
  test::WriteText(dir_.File("dev.txt"), "http://evil.example/");
  // "VTL.DEV" differs from vtl.dev only in case, and it is still refused, so extra file names are
  // compared without regard to case.
  job_.extraFiles = {{"VTL.DEV", dir_.File("dev.txt")}};
  ExpectFailure("use --dev-url");
}

// A Linux program's package carries the app's icon for the desktop, which
// takes icons from files: the largest image up to 256 pixels of the given
// icon or the default one. No other file may take its name.
TEST_F(PackJobTest, ALinuxProgramCarriesItsIconForTheDesktop) {
  // The string is split because a hex escape takes every hex digit that follows, and "\x7fE" would
  // swallow the E of ELF.
  test::WriteText(dir_.File("runtime"),
                  "\x7f"
                  "ELF: only its header is read here");
  job_.runtimePath = dir_.File("runtime");
  job_.loaderPath.clear();
  const std::string png = PackedText(kDesktopIconEntry);
  // With no icon given, the default icon's largest image is 256x256.
  EXPECT_EQ(PngSizeFolder(std::vector<uint8_t>(png.begin(), png.end())), "256x256");
  job_.resourceEdits.iconPath = dir_.File("web/index.html");
  EXPECT_THROW(CollectEntries(job_), EVantrelError) << "not an icon";
  job_.resourceEdits.iconPath.clear();
  // A name that matches kDesktopIconEntry only without regard to case is still refused.
  job_.extraFiles = {{"VTL-ICON.PNG", dir_.File("vtl.ini")}};
  try {
    CollectEntries(job_);
    ADD_FAILURE() << "a file took the icon's entry";
  } catch (const EVantrelError& error) {
    EXPECT_NE(std::string(error.what()).find("use --icon"), std::string::npos) << error.what();
  }
}

// The app's version for its updates lives in the package: --app-version,
// else the ProductVersion text, else 1.0.0.0; never what is no version.
TEST_F(PackJobTest, ThePackageCarriesTheAppsVersion) {
  // With no --app-version and no ProductVersion text, the version is 1.0.0.0.
  EXPECT_EQ(PackedText(kAppVersionEntry), "1.0.0.0");
  TExeVersionTexts texts;
  texts.ProductVersion = u"1.4.2.0";
  job_.resourceEdits.version = texts;
  EXPECT_EQ(PackedText(kAppVersionEntry), "1.4.2.0");
  job_.appVersion = "2.0.1";
  // --app-version wins over ProductVersion and is packed as given, with three parts here.
  EXPECT_EQ(PackedText(kAppVersionEntry), "2.0.1");
  for (const char* bad : {"2.0.x", "1.2.3.4.5", "70000"}) {
    job_.appVersion = bad;
    ExpectFailure("give --app-version");
  }
  job_.appVersion.clear();
  // As with the other reserved entries, a name that matches only without regard to case is
  // refused.
  job_.extraFiles = {{"Vtl-Version.txt", dir_.File("vtl.ini")}};
  ExpectFailure("use --app-version");
}

TEST_F(PackJobTest, StartPageIsFoundLikeTheProgramFindsIt) {
  // The start page is found despite a different letter case, a query and a fragment.
  test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\nIndexHtml=CSS/Site.css?v=2#top\n");
  EXPECT_NO_THROW(CollectEntries(job_));
}

TEST_F(PackJobTest, LoaderIsRequiredUnlessTheProgramReliesOnAnInstalledOne) {
  job_.loaderPath.clear();
  ExpectFailure("No loader library given");
  job_.noLoader = true;
  // With noLoader the loader entry is left out, and the order of the other entries stays the same.
  EXPECT_EQ(PackedNames(),
            (std::vector<std::string>{"vtl.ini", "vtl-version.txt", "site/css/site.css", "site/index.html"}));
}

TEST_F(PackJobTest, UnknownKeysAreWarnedAboutButPacked) {
  test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\nheigth=600\nWidth=800\n");
  std::vector<std::string> warnings;
  job_.onWarning = [&](const std::string& text) { warnings.push_back(text); };
  RunPackJob(job_);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("vtl.ini\", line 5: [App] heigth: the program does not know this key"), std::string::npos)
      << warnings[0];
}

// Two pages with module scripts give a single hint, and an upper-case tag with an unquoted type
// still counts as a module script.
TEST_F(PackJobTest, ModuleScriptsWithoutTheSecureOriginGetOneHint) {
  std::vector<std::string> warnings;
  job_.onWarning = [&](const std::string& text) { warnings.push_back(text); };
  test::WriteText(dir_.File("web/index.html"), "<script type=\"module\" src=\"app.mjs\"></script>");
  test::WriteText(dir_.File("web/other.htm"), "<SCRIPT TYPE=module>import './a.js'</SCRIPT>");
  CollectEntries(job_);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("SecureOrigin=1"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(".htm"), std::string::npos) << warnings[0];

  warnings.clear();
  test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\nSecureOrigin=1\n");
  CollectEntries(job_);
  EXPECT_TRUE(warnings.empty());
  test::WriteText(dir_.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\n");
  // "module" in a file name or in page text is not a module script, so no hint is given.
  test::WriteText(dir_.File("web/index.html"), "<script src=\"module.js\"></script><p>type=\"module\"</p>");
  fs::remove(dir_.File("web/other.htm"));
  CollectEntries(job_);
  EXPECT_TRUE(warnings.empty());
}

// A page that calls a group its vtl.ini does not allow gets a warning naming
// the call and the group; unknown group names in Allow are named too.
TEST_F(PackJobTest, CallsOfGroupsNotAllowedAreWarnedAbout) {
  test::WriteText(dir_.File("web/index.html"), "<script src=\"app.js\"></script>");
  test::WriteText(dir_.File("web/app.js"),
                  "await vtl.files.readTextFile({filePath});\nvtl.store.set({key, value});\nvtl.hello();\n");
  test::WriteText(dir_.File("web/notes.txt"), "vtl.clipboard.readText() in a text file is no call");
  const struct {
    const char* allow;
    // An empty list means no warning is expected for that Allow line.
    std::vector<std::string> expected;  // a part of each warning, in order
  } cases[] = {
      {"",
       {"app.js\" calls vtl.files.readTextFile, but vtl.ini's Allow key does not list \"files.read\"",
        "app.js\" calls vtl.store.set, but vtl.ini's Allow key does not list \"store\""}},
      {"Allow=Files.Read", {"\"store\""}},
      {"Allow=files.read,store", {}},
      {"Allow=files.read,store,clipbord", {"line 5: [App] Allow: \"clipbord\" names no group of calls"}},
  };
  for (const auto& c : cases) {
    test::WriteText(dir_.File("vtl.ini"), std::string("[App]\nID=x\nName=X\nDirName=site\n") + c.allow + "\n");
    std::vector<std::string> warnings;
    job_.onWarning = [&](const std::string& text) { warnings.push_back(text); };
    CollectEntries(job_);
    // The assertion stops a case whose warning count is wrong, before the loop indexes `expected`
    // out of range.
    ASSERT_EQ(warnings.size(), c.expected.size()) << c.allow << ": " << (warnings.empty() ? "" : warnings[0]);
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << warnings[i];
  }
}

TEST_F(PackJobTest, AnEarlierOutputInsideTheAppFolderIsNeverPacked) {
  // The output is written inside the app folder, so the second run would find the first run's
  // program there.
  job_.outputPath = dir_.File("web/app.exe");
  RunPackJob(job_);
  const auto first = fs::file_size(job_.outputPath);
  RunPackJob(job_);
  // The same size shows that the first output was not packed into the second.
  EXPECT_EQ(fs::file_size(job_.outputPath), first);
  EXPECT_EQ(PackedNames(), (std::vector<std::string>{"vtl.ini", "WebView2LoaderWin64.dll", "vtl-version.txt",
                                                     "site/css/site.css", "site/index.html"}));
}

class PackJobLinkTest : public PackJobTest {
 protected:
  void SetUp() override {
    PackJobTest::SetUp();
    // A folder beside web, which links inside web can lead out to.
    fs::create_directories(dir_.File("outside"));
    test::WriteText(dir_.File("outside/secret.txt"), "secret");
  }
};

TEST_F(PackJobLinkTest, LinksInsideArePackedUnderTheirOwnNames) {
  // Relative link targets are resolved from the link's own folder.
  fs::create_symlink("css/site.css", dir_.File("web/copy.css"));
  fs::create_directory_symlink("css", dir_.File("web/styles"));
  EXPECT_EQ(PackedNames(),
            (std::vector<std::string>{"vtl.ini", "WebView2LoaderWin64.dll", "vtl-version.txt", "site/copy.css",
                                      "site/css/site.css", "site/index.html", "site/styles/site.css"}));
  EXPECT_EQ(PackedText("site/copy.css"), "body{}");
  EXPECT_EQ(PackedText("site/styles/site.css"), "body{}");
  RunPackJob(job_);  // no name is packed twice
}

TEST_F(PackJobLinkTest, LinksThatCannotBePackedAreNamed) {
  fs::create_symlink(dir_.File("outside/secret.txt"), dir_.File("web/secret.txt"));
  ExpectFailure("leads outside the web application folder", "web/secret.txt");
  job_.followOutsideLinks = true;
  // With followOutsideLinks, the target's contents are packed under the link's name.
  EXPECT_EQ(PackedText("site/secret.txt"), "secret");
  fs::remove(dir_.File("web/secret.txt"));

  fs::create_directory_symlink(dir_.File("outside"), dir_.File("web/more"));
  job_.followOutsideLinks = false;
  ExpectFailure("leads outside", "web/more");
  fs::remove(dir_.File("web/more"));

  fs::create_symlink("missing.txt", dir_.File("web/broken.txt"));
  ExpectFailure("Broken link", "web/broken.txt");
  fs::remove(dir_.File("web/broken.txt"));

  // "..", from inside css, leads back to web itself, so following it would never end.
  fs::create_directory_symlink("..", dir_.File("web/css/up"));
  ExpectFailure("cycle", "web/css/up");
}

TEST_F(PackJobTest, MissingInputsAreNamed) {
  job_.iniPath = dir_.File("nope.ini");
  ExpectFailure("Configuration file not found", "nope.ini");
  // Calling SetUp again rewrites the files and resets the five paths it assigns, but installerPath
  // stays set into the last step.
  SetUp();
  job_.appDir = dir_.File("nope");
  ExpectFailure("Web application folder not found", "nope");
  SetUp();
  job_.loaderPath = dir_.File("nope.dll");
  ExpectFailure("Loader library not found", "nope.dll");
  SetUp();
  job_.installerPath = dir_.File("nope-installer.exe");
  ExpectFailure("Runtime installer not found", "nope-installer.exe");
  SetUp();
  job_.runtimePath = dir_.File("nope.exe");
  ExpectFailure("Runtime program not found", "nope.exe");
}

TEST_F(PackJobTest, RuntimeMustBeAPlainWindowsProgram) {
  // Shell script text is not a PE image.
  test::WriteText(dir_.File("runtime.exe"), "#!/bin/sh\necho not a program\n");
  ExpectFailure("is not a Windows program", "runtime.exe");

  auto packaged = test::MakePeImage({{1024, 3072}}, 4096);
  // A PE image with one byte appended is refused as a runtime that already carries a package.
  packaged.push_back('P');
  test::WriteBytes(dir_.File("runtime.exe"), packaged);
  ExpectFailure("already carries a package", "runtime.exe");
}

TEST_F(PackJobTest, UnwritableOutputLeavesNothingBehind) {
  job_.outputPath = dir_.File("missing-folder/out.exe");
  ExpectFailure("its folder does not exist", "missing-folder/out.exe");
}

}  // namespace
}  // namespace vantrel::pack
