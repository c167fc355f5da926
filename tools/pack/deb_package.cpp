/*
 * Builds a Debian package. A file tree is staged under outputPath + ".root", holding the program
 * in usr/bin under the package name, a desktop entry, optional MIME XML, hicolor icons, and
 * finally DEBIAN/control. dpkg-deb then builds into a ".tmp" name, which is renamed to the output
 * only on success. The staging tree is removed by a scope guard on every exit, throws included.
 */
#include "tools/pack/deb_package.h"

#include <filesystem>

#include "shared/base/errors.h"
#include "shared/config/desktop_entry.h"
#include "tools/pack/default_icon.h"
#include "tools/pack/external_tool.h"
#include "tools/pack/file_bytes.h"
#include "tools/pack/icon_png.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
std::string DebTool() {
  const std::string path = FindOnPath("dpkg-deb");
  // CheckDebTool calls this only to fail before any work is done.
  if (path.empty())
    throw EVantrelError("Cannot make a Debian package: dpkg-deb is not installed (Debian package dpkg)");
  return path;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  WriteFileBytes(path.u8string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// A control field's value on one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

uint64_t TreeKiB(const fs::path& root) {
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes += entry.file_size();
  // Rounds up: 1025 bytes gives 2 KiB.
  return (bytes + 1023) / 1024;
}
}  // namespace

void CheckDebTool() { DebTool(); }

// Lowercases and maps every other character to '-'. Example: "Com.Example_App" gives
// "com.example-app", and "_x" becomes "-x", then "x", then "app-x".
std::string DebPackageName(const std::string& appId) {
  std::string name;
  for (const char c : appId) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '.' ||
                      lower == '+' || lower == '-';
    name += kept ? lower : '-';
  }
  while (!name.empty() && !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) name.erase(0, 1);
  // Names shorter than two characters get the "app-" prefix; an empty result gives "app-".
  if (name.size() < 2) name = "app-" + name;
  return name;
}

std::string DebControl(const InstallerSpec& spec, uint64_t installedKiB) {
  // Falls back to the application's name when no publisher is given.
  const std::string maintainer = spec.publisher.empty() ? spec.appName : spec.publisher;
  return "Package: " + DebPackageName(spec.appId) + "\nVersion: " + OneLine(spec.version) +
         "\nArchitecture: amd64\nMaintainer: " + OneLine(maintainer) +
         "\nInstalled-Size: " + std::to_string(installedKiB) +
         "\nDepends: libgtk-3-0, libwebkit2gtk-4.1-0, libzip4, zlib1g, libsodium23\n"
         "Recommends: libayatana-appindicator3-1\nSection: misc\nPriority: "
         "optional\nDescription: " +
         OneLine(spec.appName) + "\n " + OneLine(spec.appName) + ", a web application packaged with Vantrel.\n";
}

void MakeDeb(const InstallerSpec& spec) {
  const std::string tool = DebTool();
  const std::string package = DebPackageName(spec.appId);
  const fs::path root = fs::u8path(spec.outputPath + ".root");
  std::error_code ec;
  // Leftovers from an earlier run are cleared before staging.
  fs::remove_all(root, ec);
  // The destructor removes the staging tree on every exit, including throws.
  struct RemoveTree {
    fs::path path;
    ~RemoveTree() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } staging{root};

  const fs::path program = root / "usr" / "bin" / package;
  fs::create_directories(program.parent_path());
  fs::copy_file(fs::u8path(spec.programFile), program, ec);
  if (ec) throw EFileError("Cannot copy \"" + spec.programFile + "\": " + ec.message());
  // Equivalent to mode 0755: the owner has full rights, and group and others may read and run.
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

  TShellApp app;
  app.appId = Utf8ToUtf16(spec.appId);
  app.appName = Utf8ToUtf16(spec.appName);
  app.programPath = Utf8ToUtf16("/usr/bin/" + package);
  app.associations = spec.associations;
  WriteText(root / "usr" / "share" / "applications" / DesktopFileName(app.appId), DesktopEntryText(app, spec.appId));
  const std::string mime = MimeInfoXml(app);
  // The MIME file is written only when the associations produce XML.
  if (!mime.empty()) WriteText(root / "usr" / "share" / "mime" / "packages" / (spec.appId + ".xml"), mime);

  const std::vector<uint8_t> icon = spec.iconPath.empty() ? DefaultIconFile() : ReadFileBytes(spec.iconPath);
  for (const auto& [size, png] : IconImagesAsPng(icon)) {
    // Every size of 256 and above shares the 256x256 folder.
    const std::string folder = size >= 256 ? "256x256" : std::to_string(size) + "x" + std::to_string(size);
    const fs::path file = root / "usr" / "share" / "icons" / "hicolor" / folder / "apps" / (spec.appId + ".png");
    fs::create_directories(file.parent_path());
    WriteFileBytes(file.u8string(), png);
  }

  // The size is measured before the control file is written, so the control file itself is not
  // counted.
  WriteText(root / "DEBIAN" / "control", DebControl(spec, TreeKiB(root)));
  TempFile output(spec.outputPath + ".tmp");
  // --root-owner-group makes the packaged files owned by root whoever builds the package. The
  // build goes to the .tmp name, and the output path is touched only after the tool exits with 0
  // and a file exists.
  const int code = RunTool({tool, "--root-owner-group", "--build", root.u8string(), output.Path()});
  if (code != 0 || !fs::is_regular_file(fs::u8path(output.Path()), ec))
    throw EVantrelError("Making the Debian package failed (dpkg-deb exit code " + std::to_string(code) + ") for \"" +
                        spec.outputPath + "\"");
  fs::rename(fs::u8path(output.Path()), fs::u8path(spec.outputPath), ec);
  if (ec) throw EFileError("Cannot write \"" + spec.outputPath + "\": " + ec.message());
}

}  // namespace vantrel::pack
