// vantrel-pack: makes a packaged application from the runtime program, a web
// application folder and its vtl.ini.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
// Maps the POSIX names so the isatty(fileno(stderr)) test in Main compiles on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pack/inspect.h"
#include "shared/config/config_keys.h"
#include "tools/pack/pack_job.h"
#include "tools/pack/project_check.h"
#include "tools/pack/starter.h"
#include "tools/pack/update_commands.h"

namespace {

// Printed to stdout for --help and to stderr after a missing or unknown argument.
const char kUsage[] =
    "Usage: vantrel-pack --runtime VantrelRuntime.exe --app DIR --ini vtl.ini --output APP.exe\n"
    "                    (--loader WebView2LoaderWin64.dll | --no-loader) [--installer WebView2Installer.exe]\n"
    "       vantrel-pack --runtime VantrelRuntime --app DIR --ini vtl.ini --output APP [--deb APP.deb]\n"
    "                    [--dir-name NAME] [--add STORED_NAME=FILE]... [--deflate | --store] [--quiet]\n"
    "                    [--follow-outside-links] [--sign-cert CERT.pem --sign-key KEY.pem]\n"
    "                    [--icon APP.ico] [--company TEXT] [--description TEXT] [--file-version X.Y.Z.W]\n"
    "                    [--internal-name TEXT] [--copyright TEXT] [--trademarks TEXT]\n"
    "                    [--original-filename TEXT] [--program-id TEXT] [--product-name TEXT]\n"
    "                    [--product-version X.Y.Z.W] [--comments TEXT]\n"
    "                    [--setup SETUP.exe] [--msi APP.msi] [--dev-url http://localhost:5173]\n"
    "\n"
    "       vantrel-pack inspect APP.exe\n"
    "       vantrel-pack check --ini vtl.ini [--app DIR]   the checks alone, every problem at once\n"
    "       vantrel-pack init DIR                          a small working app to start from\n"
    "       vantrel-pack keys                              the vtl.ini keys (a Markdown table)\n"
    "       vantrel-pack keygen --out FILE                 an Ed25519 key pair for signed updates\n"
    "       vantrel-pack release --key FILE --program APP --base-url URL --out DIR [--notes TEXT]\n"
    "                                                      update files and their signed manifest latest.json\n"
    "\n"
    "Puts vtl.ini, the loader, the installer and every file of DIR (under NAME, by default\n"
    "the DirName of vtl.ini, which --dir-name then replaces in the packaged vtl.ini) into an\n"
    "encrypted package and appends it to a copy of the runtime. vtl.ini must name ID, Name\n"
    "and DirName, and DIR must hold the start page. Links inside DIR are packed under their\n"
    "own names; links leading outside it only with --follow-outside-links. --sign-cert and\n"
    "--sign-key sign the finished program with osslsigncode (Authenticode).\n"
    "Text-like files (html, css, js, json, svg, wasm, ...) are deflated, others stored;\n"
    "--deflate or --store makes it one way for all.\n"
    "--icon replaces the program's icon; any version text sets all eleven (the others become\n"
    "empty, the two versions 1.0.0.0).\n"
    "--setup makes a per-user setup program (makensis) and --msi a Windows Installer package\n"
    "(wixl) of the program: installed under %LOCALAPPDATA%\\Programs, a Start-menu shortcut, an\n"
    "uninstall entry (name, --product-version, --company), the LinkSchemes and FileTypes of\n"
    "vtl.ini; signed like the program.\n"
    "With the Linux runtime (an ELF program) the output is a Linux program; --deb makes a\n"
    "Debian package of it (dpkg-deb): /usr/bin/<identifier>, a .desktop entry with the app's\n"
    "name and icon (--icon, else the runtime's), its LinkSchemes and FileTypes.\n"
    "--dev-url makes a development build: its window opens the dev server's address instead of\n"
    "the packaged start page, that origin is the app's own, and the title says so.\n";

// The resource edits alone, on a program file (used to compare the two builds).
const char kEditUsage[] =
    "Usage: vantrel-pack --edit-resources PROGRAM.exe EDITS.txt\n"
    "EDITS.txt: UTF-8 lines Icon=FILE.ico and KEY=TEXT for the eleven version texts.\n";

// Draws one progress line on stderr per phase, rewriting it in place with a carriage return; a new
// phase moves to a new line, and Finish ends the open line.
class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : enabled_(enabled) {}
  // Ends a line still open when Main returns, so the shell prompt does not follow the bar.
  ~ProgressBar() { Finish(); }
  void Show(const std::string& phase, uint64_t done, uint64_t total) {
    // A total under 4 MiB shows nothing, which also keeps a total of zero out of the division
    // below.
    if (!enabled_ || total < kMinimumShown) return;
    // For 3 MiB done of 8 MiB: 300 / 8 = 37 percent.
    const int percent = static_cast<int>(done * 100 / total);
    // Redrawing only when the phase or percent changes bounds the writes at 101 per phase.
    if (phase == phase_ && percent == percent_) return;
    // The first Show has an empty phase_, so no blank line comes before the first bar.
    if (phase != phase_ && !phase_.empty()) std::fputc('\n', stderr);
    phase_ = phase;
    percent_ = percent;
    // 37 percent of a 40-wide bar fills 37 * 40 / 100 = 14 cells.
    const int filled = percent * kWidth / 100;
    // %.*s prints the first `filled` characters of kBar and %*s pads the rest with spaces, so the
    // bar keeps a width of kWidth.
    std::fprintf(stderr, "\r%-9s [%.*s%*s] %3d%%", phase.c_str(), filled, kBar, kWidth - filled, "", percent);
    std::fflush(stderr);
  }
  // Clearing phase_ makes a second Finish, or the destructor after one, print no extra newline.
  void Finish() {
    if (!phase_.empty()) std::fputc('\n', stderr);
    phase_.clear();
  }

 private:
  static constexpr uint64_t kMinimumShown = 4u << 20;  // small packages finish too fast to watch
  static constexpr int kWidth = 40;
  static constexpr const char* kBar = "########################################";
  bool enabled_;
  std::string phase_;
  // -1 matches no real percent, so the first Show of a phase always draws.
  int percent_ = -1;
};

}  // namespace

// args[0] is "--edit-resources", so exactly a program and an edits file must follow; returns 2 on
// wrong usage, 1 on any failure and 0 on success.
int EditResources(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fputs(kEditUsage, stderr);
    return 2;
  }
  try {
    std::ifstream in(std::filesystem::u8path(args[2]), std::ios::binary);
    if (!in) throw vantrel::EFileError("Cannot open file \"" + args[2] + "\"");
    // The whole edits file is read as bytes and parsed at once.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    vantrel::pack::ApplyResourceEdits(args[1], vantrel::pack::ParseResourceEdits(text));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

// Prints InspectProgram's text to stdout; any exception becomes a message and exit code 1.
int Inspect(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("Usage: vantrel-pack inspect APP.exe\n", stderr);
    return 2;
  }
  try {
    std::fputs(vantrel::pack::InspectProgram(args[1]).c_str(), stdout);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

// Any other argument, or --ini or --app without a value, clears ini and stops, so the usage is
// shown: "check --ini" alone gives exit code 2.
int Check(const std::vector<std::string>& args) {
  std::string ini, app;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ini" && i + 1 < args.size()) {
      ini = args[++i];
    } else if (args[i] == "--app" && i + 1 < args.size()) {
      app = args[++i];
    } else {
      ini.clear();
      break;
    }
  }
  if (ini.empty()) {
    std::fputs("Usage: vantrel-pack check --ini vtl.ini [--app DIR]\n", stderr);
    return 2;
  }
  // CheckProject reports problems rather than throwing: errors give exit code 1, while warnings
  // alone still end with 0.
  const vantrel::pack::CheckReport report = vantrel::pack::CheckProject(ini, app);
  for (const std::string& error : report.errors) std::fprintf(stderr, "vantrel-pack: %s\n", error.c_str());
  for (const std::string& warning : report.warnings)
    std::fprintf(stderr, "vantrel-pack: warning: %s\n", warning.c_str());
  if (!report.errors.empty()) return 1;
  std::printf("%s: no problems found%s\n", ini.c_str(), report.warnings.empty() ? "" : " (see the warnings)");
  return 0;
}

int Init(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("Usage: vantrel-pack init DIR\n", stderr);
    return 2;
  }
  try {
    // The text WriteStarter returns comes first, then a pack command with DIR filled in twice.
    std::printf(
        "%sPack it: vantrel-pack --runtime VantrelRuntime.exe --app \"%s/app\" --ini \"%s/vtl.ini\" "
        "--loader WebView2LoaderWin64.dll --output App.exe\n",
        vantrel::pack::WriteStarter(args[1]).c_str(), args[1].c_str(), args[1].c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

// The first argument selects a subcommand; with none of those, every argument is read as a packing
// option.
int Main(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--edit-resources") return EditResources(args);
  if (!args.empty() && args[0] == "inspect") return Inspect(args);
  if (!args.empty() && args[0] == "keygen") return vantrel::pack::KeygenCommand(args);
  if (!args.empty() && args[0] == "release") return vantrel::pack::ReleaseCommand(args);
  if (!args.empty() && args[0] == "check") return Check(args);
  if (!args.empty() && args[0] == "init") return Init(args);
  if (!args.empty() && args[0] == "keys") {
    std::fputs(vantrel::ConfigKeysMarkdown().c_str(), stdout);
    return 0;
  }
  vantrel::pack::PackJob job;
  bool quiet = false;
  vantrel::TExeVersionTexts version;
  version.FileVersion = version.ProductVersion = u"1.0.0.0";
  bool versionGiven = false;
  // Each version option writes its value through a pointer to the matching UTF-16 member,
  // converted from UTF-8.
  const std::pair<const char*, vantrel::ustring vantrel::TExeVersionTexts::*> versionOptions[] = {
      {"--company", &vantrel::TExeVersionTexts::CompanyName},
      {"--description", &vantrel::TExeVersionTexts::FileDescription},
      {"--file-version", &vantrel::TExeVersionTexts::FileVersion},
      {"--internal-name", &vantrel::TExeVersionTexts::InternalName},
      {"--copyright", &vantrel::TExeVersionTexts::LegalCopyright},
      {"--trademarks", &vantrel::TExeVersionTexts::LegalTrademarks},
      {"--original-filename", &vantrel::TExeVersionTexts::OriginalFileName},
      {"--program-id", &vantrel::TExeVersionTexts::ProgramID},
      {"--product-name", &vantrel::TExeVersionTexts::ProductName},
      {"--product-version", &vantrel::TExeVersionTexts::ProductVersion},
      {"--comments", &vantrel::TExeVersionTexts::Comments},
  };
  const int argc = static_cast<int>(args.size());
  for (int i = 0; i < argc; ++i) {
    const std::string arg = args[i];
    // Advances i past the value it returns; a last option without one ends the process with exit
    // code 2.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vantrel-pack: %s needs a value\n", name);
        std::exit(2);
      }
      return args[++i];
    };
    bool isVersionOption = false;
    for (const auto& [option, field] : versionOptions) {
      if (arg != option) continue;
      // A repeated option overwrites the earlier value.
      version.*field = vantrel::Utf8ToUtf16(value(option));
      versionGiven = isVersionOption = true;
    }
    // Version options are handled in full above, so they never reach the chain of other options.
    if (isVersionOption) continue;
    if (arg == "--runtime")
      job.runtimePath = value("--runtime");
    else if (arg == "--app")
      job.appDir = value("--app");
    else if (arg == "--ini")
      job.iniPath = value("--ini");
    else if (arg == "--loader")
      job.loaderPath = value("--loader");
    else if (arg == "--installer")
      job.installerPath = value("--installer");
    else if (arg == "--dir-name")
      job.dirName = value("--dir-name");
    else if (arg == "--output" || arg == "-o")
      job.outputPath = value("--output");
    else if (arg == "--no-loader")
      job.noLoader = true;
    else if (arg == "--sign-cert")
      job.signing.certificatePath = value("--sign-cert");
    else if (arg == "--sign-key")
      job.signing.keyPath = value("--sign-key");
    else if (arg == "--follow-outside-links")
      job.followOutsideLinks = true;
    else if (arg == "--deflate")
      job.deflate = true;
    else if (arg == "--store")
      job.deflate = false;
    else if (arg == "--dev-url")
      job.devUrl = value("--dev-url");
    else if (arg == "--app-version")
      job.appVersion = value("--app-version");
    else if (arg == "--setup")
      job.setupPath = value("--setup");
    else if (arg == "--msi")
      job.msiPath = value("--msi");
    else if (arg == "--deb")
      job.debPath = value("--deb");
    else if (arg == "--icon")
      job.resourceEdits.iconPath = value("--icon");
    else if (arg == "--quiet")
      quiet = true;
    else if (arg == "--add") {
      // Splits at the first '=': "a/b.txt=x=y" stores file "x=y" under "a/b.txt"; "=file" and a
      // text without '=' are refused, while an empty file name later fails as "File not found".
      const std::string spec = value("--add");
      const size_t eq = spec.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "vantrel-pack: --add takes STORED_NAME=FILE\n");
        return 2;
      }
      job.extraFiles.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
    } else if (arg == "--help" || arg == "-h") {
      // --help prints the usage and returns at once, whatever options came before it.
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "vantrel-pack: unknown argument \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // Only these four are required here; RunPackJob checks the rest of the option combinations.
  if (job.runtimePath.empty() || job.appDir.empty() || job.iniPath.empty() || job.outputPath.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Version edits are applied only when some version option was given.
  if (versionGiven) job.resourceEdits.version = version;

  // The bar draws only when not quiet and stderr is a terminal, so redirected output holds no
  // carriage returns.
  ProgressBar bar(!quiet && isatty(fileno(stderr)));
  // Finish first, so a warning never lands on the end of a half-drawn bar line.
  job.onWarning = [&](const std::string& text) {
    bar.Finish();
    std::fprintf(stderr, "vantrel-pack: warning: %s\n", text.c_str());
  };
  job.onProgress = [&](const std::string& phase, uint64_t done, uint64_t total) { bar.Show(phase, done, total); };
  try {
    const vantrel::pack::PackResult result = vantrel::pack::RunPackJob(job);
    bar.Finish();
    if (!quiet) {
      // 400 KiB of package for 1000 KiB of files gives 100 * (1 - 0.4) = 60% saved; no files gives
      // 0, and a package larger than its files gives a negative figure.
      const double saved =
          result.contentSize
              ? 100.0 * (1.0 - static_cast<double>(result.packageSize) / static_cast<double>(result.contentSize))
              : 0.0;
      std::printf("Wrote %s: package of %.1f KiB for %.1f KiB of files (%.0f%% saved)\n", job.outputPath.c_str(),
                  static_cast<double>(result.packageSize) / 1024.0, static_cast<double>(result.contentSize) / 1024.0,
                  saved);
    }
    return 0;
  } catch (const std::exception& error) {
    // Ends the bar line first, so the error starts on a line of its own.
    bar.Finish();
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

#ifdef _WIN32
// Windows hands the arguments over as UTF-16; each is converted to UTF-8 so Main sees the same
// strings as on other platforms.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // The returned size counts the terminating null, hence size - 1; a failed conversion returns 0
    // and gives an empty argument.
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(arg);
  }
  return Main(args);
}
#else
// argv[0], the program's own name, is skipped so args[0] is the first real argument, as in wmain.
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
