/*
 * Builds the two Windows installers of a packed program: a generated source is written beside the
 * output, makensis or wixl turns it into a temporary file, and for the MSI msibuild then adds
 * custom-action rows and uninstall queries before the file is signed and renamed into place.
 * RequireTool resolves each tool's full path from PATH or throws, and Build holds the
 * temporary-file and path handling the two installers share. MakeSetup and MakeMsi differ only in
 * source generator, command template and the MSI's finishing step. CheckSetupTool and CheckMsiTool
 * let a caller stop before any packing work is done.
 */
#include "tools/pack/installers.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "shared/base/errors.h"
#include "tools/pack/external_tool.h"
#include "tools/pack/file_bytes.h"
#include "tools/pack/program_icon.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
// On Windows this always throws, so the lookup below runs only on other platforms; the path it
// returns is the tool's full path and becomes args[0] of the command.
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

// What a tool that failed while making `outputPath` is reported as.
EVantrelError ToolFailed(const char* what, const std::string& tool, int code, const std::string& outputPath) {
  // Only the tool's file name is shown: "/usr/bin/wixl" exiting with 1 gives "Making the MSI
  // package failed (wixl exit code 1) for "App.msi"".
  return EVantrelError(std::string(what) + " failed (" + fs::path(tool).filename().string() + " exit code " +
                       std::to_string(code) + ") for \"" + outputPath + "\"");
}

using MakeSource = std::string (*)(const InstallerSpec&);

// Writes the installer's source, runs the tool on it, lets `finish` complete
// what the tool made, signs it and puts it in place.
void Build(const InstallerSpec& spec, const SigningKeys& signing, MakeSource makeSource, const char* sourceExtension,
           const std::vector<std::string>& command, const char* what,
           const std::function<void(const std::string& made)>& finish = {}) {
  // The copy points the generated source at the temporary output and at relative paths, while spec
  // keeps the real output path for messages and the final rename. For App.msi the tool writes
  // App.msi.tmp and the source is App.msi.wxs.
  InstallerSpec building = spec;
  TempFile output(spec.outputPath + ".tmp"), source(spec.outputPath + sourceExtension);
  building.outputPath = output.Path();
  // wixl finds files only relative to its source's folder.
  const fs::path sourceFolder = fs::absolute(fs::u8path(source.Path())).parent_path();
  // When fs::relative fails or gives an empty path, the path is passed on as given.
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
  // Placeholders are replaced only when they are a whole argument; "{source}" inside a longer
  // argument stays as it is.
  std::vector<std::string> args = command;
  for (std::string& arg : args) {
    if (arg == "{source}") arg = source.Path();
    if (arg == "{output}") arg = output.Path();
  }
  const int code = RunTool(args);
  std::error_code ec;
  // A zero exit code alone is not taken as success: the temporary output must also exist as a
  // regular file.
  if (code != 0 || !fs::is_regular_file(fs::u8path(output.Path()), ec)) {
    throw ToolFailed(what, args[0], code, spec.outputPath);
  }
  // finish runs before signing, so the signature covers whatever the finishing step adds to the
  // file.
  if (finish) finish(output.Path());
  if (!signing.Empty()) SignProgram(output.Path(), signing);
  // A failed rename is reported as EFileError rather than as a tool failure.
  fs::rename(fs::u8path(output.Path()), fs::u8path(spec.outputPath), ec);
  if (ec) throw EFileError("Cannot write \"" + spec.outputPath + "\": " + ec.message());
}
}  // namespace

// The found path is discarded; only the throw on a missing tool matters here.
void CheckSetupTool() { RequireTool("makensis", "nsis", "a setup program"); }
void CheckMsiTool() {
  // Both tools are checked because MakeMsi runs wixl and then msibuild on its output.
  RequireTool("wixl", "wixl", "an MSI package");
  RequireTool("msibuild", "msitools", "an MSI package");
}

void MakeSetup(const InstallerSpec& spec, const SigningKeys& signing) {
  // The command has no "{output}": makensis takes its output file from the script, which
  // NsisScript writes from the temporary outputPath.
  Build(spec, signing, NsisScript, ".nsi",
        {RequireTool("makensis", "nsis", "a setup program"), "-V2", "-INPUTCHARSET", "UTF8", "{source}"},
        "Making the setup program");
}

void MakeMsi(const InstallerSpec& spec, const SigningKeys& signing) {
  const char* const what = "Making the MSI package";
  const std::string msibuild = RequireTool("msibuild", "msitools", "an MSI package");
  // Runs msibuild once on the temporary MSI with every query as its own "-q" argument pair, after
  // wixl succeeded and before signing.
  const auto addActions = [&](const std::string& msi) {
    std::vector<std::string> args = {msibuild, msi};
    for (const MsiKeyAction& action : MsiKeyActions(spec)) {
      // Names, validated scheme and type names and property comparisons:
      // nothing the query's quotes would have to hold.
      for (const std::string* text : {&action.action, &action.property, &action.target, &action.condition}) {
        if (text->find('\'') != std::string::npos) throw std::logic_error("a quote in an MSI query: " + *text);
      }
      // Type 51 is the Windows Installer action that sets a property: here property `property` is
      // set to `target`.
      args.insert(args.end(), {"-q", "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('" +
                                         action.action + "', 51, '" + action.property + "', '" + action.target + "')"});
      // Right after AppSearch (50), which reads the current owners.
      args.insert(args.end(), {"-q", "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('" +
                                         action.action + "', '" + action.condition + "', 51)"});
    }
    // The uninstall queries follow the key actions in the same msibuild run.
    for (const std::string& query : MsiUninstallQueries()) args.insert(args.end(), {"-q", query});
    const int code = RunTool(args);
    // Only the exit code is checked here; the file's existence was already checked after wixl.
    if (code != 0) throw ToolFailed(what, msibuild, code, spec.outputPath);
  };
  // wixl builds for x64 and writes to the temporary output; addActions completes the MSI before
  // Build signs it.
  Build(spec, signing, WixSource, ".wxs",
        {RequireTool("wixl", "wixl", "an MSI package"), "-a", "x64", "-o", "{output}", "{source}"}, what, addActions);
}

}  // namespace vantrel::pack
