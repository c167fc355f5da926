// The installers' sources: what the setup program and the MSI install,
// register and take back, with the app's texts kept as data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "shared/base/errors.h"
#include "tests/unit/test_support.h"
#include "shared/pe/icon_file.h"
#include "tools/pack/installer_script.h"
#include "tools/pack/program_icon.h"
#include "tools/pack/pack_job.h"

namespace vantrel::pack {
namespace {

InstallerSpec NotesSpec() {
  InstallerSpec spec;
  spec.appId = "com.example.notes";
  spec.appName = "Notes";
  spec.version = "1.2.0.0";
  spec.publisher = "Example";
  spec.programFile = "/out/Notes.exe";
  spec.programName = "Notes.exe";
  spec.outputPath = "/out/NotesSetup.exe";
  spec.associations = ParseAssociations(u"notes", u".note", nullptr);
  return spec;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(InstallerScript, GuidsAreStableAndDiffer) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  EXPECT_EQ(StableGuid("com.example.notes/upgrade"), StableGuid("com.example.notes/upgrade"));
  EXPECT_NE(StableGuid("com.example.notes/upgrade"), StableGuid("com.example.notez/upgrade"));
  EXPECT_TRUE(std::regex_match(StableGuid("x"), form)) << StableGuid("x");
}

TEST(InstallerScript, FolderNamesHoldNothingFileNamesCannot) {
  InstallerSpec spec = NotesSpec();
  for (const auto& [name, folder] :
       std::vector<std::pair<std::string, std::string>>{{"Notes", "Notes"},
                                                        {"My: Notes?", "My Notes"},
                                                        {" Notes. ", "Notes"},
                                                        {"\\/:*?\"<>|", "com.example.notes"}}) {
    spec.appName = name;
    EXPECT_EQ(InstallFolderName(spec), folder) << name;
  }
}

TEST(InstallerScript, TheSetupInstallsForTheUserAndRegistersWhatItTakesBack) {
  const std::string script = NsisScript(NotesSpec());
  EXPECT_TRUE(Has(script, "RequestExecutionLevel user\n"));
  EXPECT_TRUE(Has(script, "Target amd64-unicode\n"));
  EXPECT_TRUE(Has(script, "InstallDir \"$LOCALAPPDATA\\Programs\\Notes\"\n"));
  EXPECT_TRUE(Has(script,
                  "InstallDirRegKey HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                  "com.example.notes\" \"InstallLocation\""));
  EXPECT_TRUE(Has(script,
                  "WriteRegStr HKCU \"Software\\Classes\\notes\\shell\\open\\command\" \"\" "
                  "\"$\\\"$INSTDIR\\Notes.exe$\\\" $\\\"%1$\\\"\"\n"));
  // Another program's scheme and default handler are not taken over ...
  EXPECT_TRUE(Has(script, "ReadRegStr $0 HKCU \"Software\\Classes\\notes\" \"VantrelAppId\""));
  EXPECT_TRUE(Has(script, "ReadRegStr $0 HKCU \"Software\\Classes\\.note\" \"\""));
  // ... nor removed: only what names this app goes.
  const std::string uninstall = script.substr(script.find("Section \"Uninstall\""));
  EXPECT_TRUE(Has(uninstall, "StrCmp $0 \"com.example.notes\" 0 vtl_keep_"));
  EXPECT_TRUE(Has(uninstall,
                  "DeleteRegValue HKCU \"Software\\Classes\\.note\\OpenWithProgids\" "
                  "\"Vantrel.com.example.notes.note\""));
  EXPECT_TRUE(Has(uninstall, "DeleteRegKey /ifempty HKCU \"Software\\Classes\\.note\"\n"));
  EXPECT_FALSE(Has(uninstall, "DeleteRegKey HKCU \"Software\\Classes\\.note\"\n"));
  // The data stays unless asked for.
  EXPECT_TRUE(Has(uninstall, "${un.GetOptions} $R0 \"/REMOVEDATA\" $R1"));
  EXPECT_TRUE(Has(uninstall, "/SD IDNO IDYES vtl_remove_data"));
  EXPECT_TRUE(Has(uninstall, "RMDir /r \"$LOCALAPPDATA\\com.example.notes\"\n"));
}

TEST(InstallerScript, TheAppsTextsStayText) {
  InstallerSpec spec = NotesSpec();
  spec.appName = "Notes \"$PROFILE\" <b>&[x]";
  const std::string script = NsisScript(spec);
  EXPECT_TRUE(Has(script, "Name \"Notes $\\\"$$PROFILE$\\\" <b>&[x]\"\n")) << script.substr(0, 400);
  const std::string wix = WixSource(spec);
  EXPECT_TRUE(Has(wix, "Name=\"Notes &quot;$$PROFILE&quot; &lt;b&gt;&amp;[x]\"")) << wix.substr(0, 400);
  // Registry values are formatted by Windows Installer: brackets are literal.
  EXPECT_TRUE(Has(wix, "Value=\"URL:Notes &quot;$$PROFILE&quot; &lt;b&gt;&amp;[\\[]x[\\]]\"")) << wix;
}

TEST(InstallerScript, TheMsiUpgradesByTheAppsIdentity) {
  const std::string wix = WixSource(NotesSpec());
  EXPECT_TRUE(Has(wix, "UpgradeCode=\"" + StableGuid("com.example.notes/upgrade") + "\""));
  EXPECT_TRUE(Has(wix, "<MajorUpgrade "));
  EXPECT_TRUE(Has(wix, "InstallScope=\"perUser\""));
}

// What another program may own first, the MSI writes through a property
// that names the real key only when the key is free or the app's own; it
// names a place of the app's own otherwise. The packer adds the actions.
TEST(InstallerScript, TheMsiReplacesAndRemovesNoOtherProgramsRegistration) {
  const std::string wix = WixSource(NotesSpec());
  // The scheme: every row through VTLKEY1, free by owner or by no command.
  EXPECT_TRUE(Has(wix,
                  "Key=\"[VTLKEY1]\\shell\\open\\command\" Type=\"string\" "
                  "Value=\"&quot;[INSTALLDIR]Notes.exe&quot; &quot;%1&quot;\""))
      << wix;
  EXPECT_TRUE(Has(wix, "Key=\"[VTLKEY1]\" Name=\"VantrelAppId\" Type=\"string\" Value=\"com.example.notes\""));
  EXPECT_FALSE(Has(wix, "<RegistryValue Root=\"HKCU\" Key=\"Software\\Classes\\notes"));
  EXPECT_TRUE(Has(wix, "<Property Id=\"VTLKEY1\" Value=\"Software\\Vantrel\\com.example.notes\\Taken\\notes\"/>"));
  EXPECT_TRUE(Has(wix,
                  "<RegistrySearch Id=\"VTLOWNER1\" Root=\"HKCU\" Key=\"Software\\Classes\\notes\" "
                  "Name=\"VantrelAppId\" Type=\"raw\"/>"));
  // The file type: only its default handler is guarded; its list of
  // programs and the app's own identifier are written as they are.
  EXPECT_TRUE(Has(wix, "Key=\"[VTLKEY2]\" Type=\"string\" Value=\"Vantrel.com.example.notes.note\""));
  EXPECT_TRUE(Has(wix, "Key=\"Software\\Classes\\.note\\OpenWithProgids\" Name=\"Vantrel.com.example.notes.note\""));
  EXPECT_TRUE(Has(wix, "<Property Id=\"VTLPROGID2\" Value=\"Vantrel.com.example.notes.note\"/>"));
  const std::vector<MsiKeyAction> actions = MsiKeyActions(NotesSpec());
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].property, "VTLKEY1");
  EXPECT_EQ(actions[0].target, "Software\\Classes\\notes");
  EXPECT_EQ(actions[0].condition, "VTLOWNER1 = VTLAPP1 OR NOT VTLCOMMAND1");
  EXPECT_EQ(actions[1].target, "Software\\Classes\\.note");
  EXPECT_EQ(actions[1].condition, "NOT VTLDEFAULT2 OR VTLDEFAULT2 = VTLPROGID2");
}

// The installers show the program's own icon: its group as an icon file.
TEST(InstallerScript, TheProgramsIconBecomesAnIconFile) {
  const std::vector<uint8_t> icon = ProgramIconFile(VANTREL_RUNTIME_EXE);
  const std::vector<TIconImageEntry> images = ParseIconFile(icon);
  ASSERT_FALSE(images.empty());
  uint32_t end = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const TIconImageEntry& image : images) {
    EXPECT_EQ(image.ImageOffset, end);
    end += image.BytesInImage;
  }
  EXPECT_EQ(end, icon.size());
  EXPECT_TRUE(WixSource([] {
                InstallerSpec spec = NotesSpec();
                spec.iconPath = "Notes.ico";
                return spec;
              }())
                  .find("<Icon Id=\"AppIcon.ico\" SourceFile=\"Notes.ico\"/>") != std::string::npos);
}

// Without the tool nothing is written, and the message names the package.
TEST(InstallerScript, AMissingToolStopsThePackerBeforeItWrites) {
  test::TempDir dir;
  test::WriteText(dir.File("vtl.ini"), "[App]\nID=x\nName=X\nDirName=site\n");
  std::filesystem::create_directories(dir.File("web"));
  test::WriteText(dir.File("web/index.html"), "<h1>hi</h1>");
  PackJob job;
  job.runtimePath = VANTREL_RUNTIME_EXE;
  job.appDir = dir.File("web");
  job.iniPath = dir.File("vtl.ini");
  job.noLoader = true;
  job.outputPath = dir.File("out.exe");
  job.setupPath = dir.File("setup.exe");
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", dir.File("nothing-here").c_str(), 1);
  try {
    RunPackJob(job);
    ADD_FAILURE() << "packed without makensis";
  } catch (const EVantrelError& error) {
    EXPECT_TRUE(Has(error.what(), "Debian package nsis")) << error.what();
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.exe")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("setup.exe")));
}

}  // namespace
}  // namespace vantrel::pack
