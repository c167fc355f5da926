#include "tools/pack/installers.h"

#include <filesystem>
#include <optional>

#include "shared/base/errors.h"
#include "tools/pack/external_tool.h"
#include "tools/pack/file_bytes.h"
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

using MakeSource = std::string (*)(const InstallerSpec&);

void Build(const InstallerSpec& spec, const SigningKeys& signing, MakeSource makeSource, const char* sourceExtension,
           const std::vector<std::string>& command, const char* what) {
  InstallerSpec building = spec;
  TempFile output(spec.outputPath + ".tmp"), source(spec.outputPath + sourceExtension);
  building.outputPath = output.Path();
  // wixl finds files only relative to its source's folder.
  const fs::path sourceFolder = fs::absolute(fs::u8path(source.Path())).parent_path();
  const auto relativeToSource = [&](const std::string& path) {
    std::error_code ec;
    const fs::path relative = fs::relative(fs::absolute(fs::u8path(path)), sourceFolder, ec);
    return ec || relative.empty() ? path : relative.u8string();
  };
  building.programFile = relativeToSource(spec.programFile);
  // Without an icon of its own the installer shows the program's.
  std::optional<TempFile> icon;
  if (building.iconPath.empty()) {
    const std::vector<uint8_t> iconBytes = ProgramIconFile(spec.programFile);
    if (!iconBytes.empty()) {
      icon.emplace(spec.outputPath + ".ico");
      WriteFileBytes(icon->Path(), iconBytes);
      building.iconPath = relativeToSource(icon->Path());
    }
  } else {
    building.iconPath = relativeToSource(building.iconPath);
  }
  WriteFileBytes(source.Path(), makeSource(building));
  std::vector<std::string> args = command;
  for (std::string& arg : args) {
    if (arg == "{source}") arg = source.Path();
    if (arg == "{output}") arg = output.Path();
  }
  const int code = RunTool(args);
  std::error_code ec;
  if (code != 0 || !fs::is_regular_file(fs::u8path(output.Path()), ec)) {
    throw EVantrelError(std::string(what) + " failed (" + fs::path(args[0]).filename().string() + " exit code " +
                        std::to_string(code) + ") for \"" + spec.outputPath + "\"");
  }
  if (!signing.Empty()) SignProgram(output.Path(), signing);
  fs::rename(fs::u8path(output.Path()), fs::u8path(spec.outputPath), ec);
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
