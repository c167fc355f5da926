// What the Linux program's installation writes: the desktop entry, the file
// types, the Debian package's name and control, the icons; and the Linux
// path rules the file calls are held to.
#include <gtest/gtest.h>
#include <zlib.h>

#include "shared/base/errors.h"
#include "shared/bridge/bridge_files.h"
#include "shared/bridge/file_scope.h"
#include "shared/config/desktop_entry.h"
#include "tools/pack/deb_package.h"
#include "tools/pack/default_icon.h"
#include "tools/pack/icon_png.h"

namespace vantrel {
namespace {

TShellApp NotesApp() {
  TShellApp app;
  app.appId = u"com.example.notes";
  app.appName = u"Notes\nPlus";
  app.programPath = u"/opt/My \"Apps\"/notes$1 100%";
  app.associations.linkSchemes = {u"notes"};
  app.associations.fileTypes = {u".note", u".nb"};
  return app;
}

TEST(DesktopEntry, StartsTheProgramQuotedWithItsSchemesAndTypes) {
  const std::string entry = DesktopEntryText(NotesApp(), "com.example.notes");
  EXPECT_NE(entry.find("Name=Notes Plus\n"), std::string::npos) << entry;
  // Inside the quotes: ", `, $ and \ escaped, % doubled; the key value's backslashes doubled again.
  EXPECT_NE(entry.find(R"(Exec="/opt/My \\"Apps\\"/notes\\$1 100%%" %u)"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/notes;application/x-com.example.notes-note;"
                       "application/x-com.example.notes-nb;\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(entry.find("StartupWMClass=com.example.notes\n"), std::string::npos);
}

TEST(DesktopEntry, FileTypesBecomeGlobsAndNoTypesNoFile) {
  const std::string xml = MimeInfoXml(NotesApp());
  EXPECT_NE(xml.find(R"(<mime-type type="application/x-com.example.notes-note">)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<glob pattern="*.nb"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<comment>Notes\nPlus file</comment>"), std::string::npos) << xml;
  TShellApp plain = NotesApp();
  plain.associations.fileTypes.clear();
  EXPECT_EQ(MimeInfoXml(plain), "");
}

TEST(DebPackage, NameAndControlFollowDebianRules) {
  EXPECT_EQ(pack::DebPackageName("com.Example.Notes_App"), "com.example.notes-app");
  EXPECT_EQ(pack::DebPackageName("_x"), "app-x");
  pack::InstallerSpec spec;
  spec.appId = "com.example.notes";
  spec.appName = "Notes\nPlus";
  spec.version = "2.1.0.0";
  const std::string control = pack::DebControl(spec, 1500);
  EXPECT_NE(control.find("Package: com.example.notes\nVersion: 2.1.0.0\nArchitecture: amd64\n"), std::string::npos);
  EXPECT_NE(control.find("Maintainer: Notes Plus\n"), std::string::npos);
  EXPECT_NE(control.find("Installed-Size: 1500\n"), std::string::npos);
  // Every library the program needs at start (libsodium for the updater's
  // signatures among them); the tray icon's is loaded only when used.
  EXPECT_NE(control.find("Depends: libgtk-3-0, libwebkit2gtk-4.1-0, libzip4, zlib1g, libsodium23\n"),
            std::string::npos);
  EXPECT_NE(control.find("Recommends: libayatana-appindicator3-1\n"), std::string::npos);
}

// The pixels of a PNG made by EncodePng (one IDAT, no filters).
std::vector<uint8_t> PngPixels(const std::vector<uint8_t>& png, int& width) {
  width = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
  const uint32_t length = (png[33] << 24) | (png[34] << 16) | (png[35] << 8) | png[36];
  std::vector<uint8_t> raw(static_cast<size_t>(width) * (width * 4 + 1));
  uLongf size = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &size, png.data() + 41, length), Z_OK);
  return raw;
}

TEST(IconPng, EveryImageOfTheIconBecomesAPngOfItsSize) {
  const auto images = pack::IconImagesAsPng(pack::DefaultIconFile());
  std::vector<int> sizes;
  for (const auto& [size, png] : images) {
    sizes.push_back(size);
    ASSERT_GE(png.size(), 41u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
  // A converted image reads back as the icon's pixels: rows top down, RGBA.
  int width = 0;
  const std::vector<uint8_t> raw = PngPixels(images.at(16), width);
  ASSERT_EQ(width, 16);
  const uint8_t* centre = raw.data() + 8 * (16 * 4 + 1) + 1 + 8 * 4;
  EXPECT_EQ(centre[3], 255) << "the icon's middle is opaque";
  EXPECT_THROW(pack::IconImagesAsPng({'M', 'Z', 0, 0, 0, 0}), EVantrelError);
  // The icon theme's size folder of each, read from the PNG header; nothing for what is no PNG image.
  EXPECT_EQ(PngSizeFolder(images.at(16)), "16x16");
  EXPECT_EQ(PngSizeFolder(images.at(256)), "256x256");
  std::vector<uint8_t> damaged = images.at(48);
  damaged[12] = 'X';
  EXPECT_EQ(PngSizeFolder(damaged), "");
  EXPECT_EQ(PngSizeFolder(std::vector<uint8_t>(images.at(48).begin(), images.at(48).begin() + 20)), "");
  EXPECT_EQ(PngSizeFolder({'M', 'Z'}), "");
}

TEST(LinuxPaths, AreComparedAsTheyAreAndTheKernelsTreesAreNoFiles) {
  struct Case {
    const char16_t *path, *folder;
    bool inside;
  } cases[] = {
      {u"/home/ana/Notes/a.txt", u"/home/ana/Notes", true},
      {u"/home/ana/Notes", u"/home/ana/Notes/", true},
      {u"/home/ana/notes/a.txt", u"/home/ana/Notes", false},  // names differ in case: another folder
      {u"/home/ana/Notes2/a.txt", u"/home/ana/Notes", false},
      {u"/home/ana/Notes\\a.txt", u"/home/ana/Notes", false},  // a backslash is a letter
      {u"/etc/passwd", u"/", true},
      {u"C:\\Users\\ana\\a.txt", u"c:/users/ANA", true},  // Windows paths keep Windows' rules
      {u"C:\\Users\\ana\\a.txt", u"/home/ana", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathIsInside(c.path, c.folder), c.inside) << Utf16ToUtf8(c.path);
  for (const char16_t* device : {u"/dev/sda", u"/proc/self/environ", u"/sys/kernel", u"/proc"})
    EXPECT_TRUE(IsDevicePath(device)) << Utf16ToUtf8(device);
  for (const char16_t* file : {u"/home/ana/dev/x", u"/devices.txt", u"/home/ana/CON.txt"})
    EXPECT_FALSE(IsDevicePath(file)) << Utf16ToUtf8(file);
}

TEST(LinuxPaths, RelativeOnesStartAtTheProgramsFolderAndScopesKeepTheirOwnSystem) {
  EXPECT_EQ(ResolveBridgePath(u"notes/a.txt", u"/opt/app/"), u"/opt/app/notes/a.txt");
  EXPECT_EQ(ResolveBridgePath(u"notes\\a.txt", u"/opt/app/"), u"/opt/app/notes/a.txt");
  EXPECT_EQ(ResolveBridgePath(u"/srv/a:b.txt", u"/opt/app/"), u"/srv/a:b.txt");
  EXPECT_EQ(ResolveBridgePath(u"notes/a.txt", u"C:\\App\\"), u"C:\\App\\notes\\a.txt");
  const TFileScope scope = TFileScope::Parse(u"C:\\Data;/srv/data;$TEMP/x", {{u"TEMP", u"/tmp"}});
#ifdef _WIN32
  EXPECT_EQ(scope.Folders(), (std::vector<ustring>{u"C:\\Data", u"/tmp/x"}));
#else
  EXPECT_EQ(scope.Folders(), (std::vector<ustring>{u"/srv/data", u"/tmp/x"}));
#endif
}

}  // namespace
}  // namespace vantrel
