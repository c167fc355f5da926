#include "tools/pack/installers.h"

#include <filesystem>
#include <fstream>

#include "shared/base/errors.h"
#include "tools/pack/external_tool.h"
#include "tools/pack/program_icon.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
std::string RequireTool(const char* program, const char* package, const char* what) {
#ifdef _WIN32
  (void)program;
  (void)package;
  throw EVantrelError(std::string("This build of vantrel-pack cannot make ") + what +
                      ": the Linux packer does (with makensis and wixl)");
#endif
  const std::string path = FindOnPath(program);
  if (path.empty()) {
    throw EVantrelError(std::string("Cannot make ") + what + ": " + program + " is not installed (Debian package " +
                        package + ")");
  }
  return path;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw EFileError("Cannot write \"" + path + "\"");
}

// Removes the temporary files however the build ends.
struct TemporaryFiles {
  std::vector<std::string> paths;
  ~TemporaryFiles() {
    std::error_code ec;
    for (const auto& path : paths) fs::remove(fs::u8path(path), ec);
  }
};

using MakeSource = std::string (*)(const InstallerSpec&);

void Build(const InstallerSpec& spec, const SigningKeys& signing, MakeSource makeSource, const char* sourceExtension,
           const std::vector<std::string>& command, const char* what) {
  TemporaryFiles temporary;
  InstallerSpec building = spec;
  building.outputPath = spec.outputPath + ".tmp";
  const std::string source = spec.outputPath + sourceExtension;
  // wixl finds files only relative to its source's folder.
  std::error_code relativeError;
  const fs::path relative =
      fs::relative(fs::u8path(spec.programFile), fs::absolute(fs::u8path(source)).parent_path(), relativeError);
  if (!relativeError && !relative.empty()) building.programFile = relative.u8string();
  // Without an icon of its own the installer shows the program's.
  if (building.iconPath.empty()) {
    const std::vector<uint8_t> icon = ProgramIconFile(spec.programFile);
    if (!icon.empty()) {
      const std::string iconPath = spec.outputPath + ".ico";
      WriteText(iconPath, std::string(icon.begin(), icon.end()));
      temporary.paths.push_back(iconPath);
      building.iconPath = fs::u8path(iconPath).filename().u8string();
    }
  } else {
    const fs::path iconRelative = fs::relative(fs::absolute(fs::u8path(building.iconPath)),
                                               fs::absolute(fs::u8path(source)).parent_path(), relativeError);
    if (!relativeError && !iconRelative.empty()) building.iconPath = iconRelative.u8string();
  }
  temporary.paths.push_back(building.outputPath);
  temporary.paths.push_back(source);
  WriteText(source, makeSource(building));
  std::vector<std::string> args = command;
  for (std::string& arg : args) {
    if (arg == "{source}") arg = source;
    if (arg == "{output}") arg = building.outputPath;
  }
  const int code = RunTool(args);
  std::error_code ec;
  if (code != 0 || !fs::is_regular_file(fs::u8path(building.outputPath), ec)) {
    throw EVantrelError(std::string(what) + " failed (" + fs::path(args[0]).filename().string() + " exit code " +
                        std::to_string(code) + ") for \"" + spec.outputPath + "\"");
  }
  if (!signing.Empty()) SignProgram(building.outputPath, signing);
  fs::rename(fs::u8path(building.outputPath), fs::u8path(spec.outputPath), ec);
  if (ec) throw EFileError("Cannot write \"" + spec.outputPath + "\": " + ec.message());
}
}  // namespace

void CheckSetupTool() { RequireTool("makensis", "nsis", "a setup program"); }
void CheckMsiTool() { RequireTool("wixl", "wixl", "an MSI package"); }

void MakeSetup(const InstallerSpec& spec, const SigningKeys& signing) {
  Build(spec, signing, NsisScript, ".nsi",
        {RequireTool("makensis", "nsis", "a setup program"), "-V2", "-INPUTCHARSET", "UTF8", "{source}"},
        "Making the setup program");
}

void MakeMsi(const InstallerSpec& spec, const SigningKeys& signing) {
  Build(spec, signing, WixSource, ".wxs",
        {RequireTool("wixl", "wixl", "an MSI package"), "-a", "x64", "-o", "{output}", "{source}"},
        "Making the MSI package");
}

}  // namespace vantrel::pack
