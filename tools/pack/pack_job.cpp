/*
 * Turns a PackJob into a packaged program: it checks the options and the runtime, collects the
 * package entries (vtl.ini, loader, runtime installer, the packer's own entries, extra files and
 * the app folder), copies the runtime to a temporary file beside the output, applies resource
 * edits and streams the encrypted package behind the image. The result is signed, its directory
 * read back and compared, and only then renamed into place. The Debian package, setup program and
 * MSI are built afterwards from the finished program through InstallerSpecOf. All option and tool
 * checks come before anything is written, and the rename comes before the installers because they
 * read the program from the output path.
 */
#include "tools/pack/pack_job.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/binary_file.h"
#include "shared/base/errors.h"
#include "platform/mapped_file.h"
#include "shared/package/package_password.h"
#include "shared/package/package_bounds.h"
#include "shared/pe/pe_image.h"
#include "shared/package/elf_image.h"
#include "shared/package/zip_archive.h"
#include "shared/config/desktop_entry.h"
#include "shared/update/app_version.h"
#include "shared/update/update_version.h"
#include "shared/config/dev_build.h"
#include "tools/pack/app_config.h"
#include "tools/pack/app_files.h"
#include "tools/pack/deb_package.h"
#include "tools/pack/default_icon.h"
#include "tools/pack/icon_png.h"
#include "tools/pack/installers.h"
#include "tools/pack/page_calls.h"
#include "tools/pack/file_bytes.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
// An empty path counts as not found, as does a folder or an inaccessible path, since the error
// code is not thrown.
void RequireFile(const std::string& path, const char* what) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) {
    throw EVantrelError(std::string(what) + " not found: \"" + path + "\"");
  }
}

// The same name is excluded from the app folder in CollectEntries, so a temporary output inside
// DIR is never packed into itself.
std::string OutputTempPath(const fs::path& output) { return output.string() + ".partial"; }

// The start page's entry name: IndexHtml without query or fragment.
std::string StartPageEntry(const std::string& dirName, const std::string& indexHtml) {
  // "pages\index.html?x=1#top" becomes "pages/index.html"; leading slashes are then removed, and
  // with dirName "app" the entry is "app/pages/index.html".
  std::string page = indexHtml.substr(0, indexHtml.find_first_of("?#"));
  std::replace(page.begin(), page.end(), '\\', '/');
  while (!page.empty() && page.front() == '/') page.erase(0, 1);
  return dirName + "/" + page;
}

// Only the program proper may be the runtime: a file that already carries a
// package would get a second archive the runtime cannot read.
void CheckRuntime(const std::string& path) {
  RequireFile(path, "Runtime program");
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  // A Linux runtime is checked against its ELF image end; anything beyond it means a package is
  // already appended.
  if (IsLinuxRuntime(path)) {
    const auto imageEnd = ElfImageEnd(bytes.data(), bytes.size());
    if (!imageEnd) throw EVantrelError("\"" + path + "\" is no 64-bit Linux program its tables describe whole");
    if (bytes.size() > *imageEnd)
      throw EVantrelError("\"" + path + "\" already carries a package; use the runtime program as built");
    return;
  }
  const auto imageEnd = PeImageEnd(bytes.data(), bytes.size());
  if (!imageEnd) throw EVantrelError("\"" + path + "\" is not a Windows program (no PE headers)");
  // A signed PE is refused before the size test, since its certificate data also lies after the
  // image.
  if (PeCertificateTable(bytes.data(), bytes.size())) {
    throw EVantrelError("\"" + path +
                        "\" is signed: a package behind its signature would break it; pack the "
                        "unsigned runtime and sign the packed program (--sign-cert, --sign-key)");
  }
  if (bytes.size() > *imageEnd) {
    throw EVantrelError("\"" + path + "\" already carries a package; use the runtime program as built");
  }
}

// Reads the package's directory back from `path` (mapped: only the pages of
// the directory are read) and compares it with what was written.
void VerifyPackage(const std::string& path, uint64_t packageStart, const std::vector<WrittenEntry>& written) {
  const auto file = TMappedFile::Open(Utf8ToUtf16(path));
  // The package is searched from packageStart; an end at or before that start means no package was
  // found.
  const size_t end =
      PackageEndInFile(file->Data(), static_cast<size_t>(file->Size()), static_cast<uint32_t>(packageStart));
  if (end <= packageStart) throw EVantrelError("The package of \"" + path + "\" does not read back");
  // The archive is opened over the package bytes only, from the runtime's end to the package end.
  TByteView view{file, file->Data() + packageStart, static_cast<size_t>(end - packageStart), {}};
  TZipArchive archive;
  archive.SetPassword(kPackagePassword);
  archive.Open(view);
  const auto infos = archive.EntryInfos();
  // Entries must agree in count and order, name, size, CRC and compression, and every one must be
  // encrypted.
  bool same = infos.size() == written.size();
  for (size_t i = 0; same && i < infos.size(); ++i) {
    same = infos[i].name == written[i].name && infos[i].size == written[i].size && infos[i].crc == written[i].crc &&
           infos[i].encrypted && infos[i].deflated == written[i].deflated;
  }
  if (!same) throw EVantrelError("The package written to \"" + path + "\" does not read back as written");
}

// The app's icon for a Linux desktop, which takes it from a file: the
// largest image of the icon (the default one without --icon) up to 256
// pixels, as a PNG image.
PackageEntry DesktopIconEntry(const std::string& iconPath) {
  // A given icon must exist; without one the built-in default icon is used.
  if (!iconPath.empty()) RequireFile(iconPath, "Icon");
  const auto images = IconImagesAsPng(iconPath.empty() ? DefaultIconFile() : ReadFileBytes(iconPath));
  // The images are keyed by size: for {16, 32, 256, 512}, upper_bound(256) gives 512 and stepping
  // back picks 256. When every image is above 256 the smallest is taken, and an empty set throws
  // below.
  auto chosen = images.upper_bound(256);
  if (chosen != images.begin()) --chosen;
  if (chosen == images.end())
    throw EVantrelError("The icon \"" + iconPath + "\" holds no square image of 32 bits per pixel or PNG");
  return {kDesktopIconEntry, iconPath.empty() ? "the default icon" : iconPath, chosen->second};
}

// The app's version for its updates: --app-version, else the program's
// ProductVersion text, else 1.0.0.0.
PackageEntry AppVersionEntry(const PackJob& job) {
  // --app-version comes first, then ProductVersion from the version options, then 1.0.0.0.
  std::string version = job.appVersion;
  if (version.empty() && job.resourceEdits.version) version = Utf16ToUtf8(job.resourceEdits.version->ProductVersion);
  if (version.empty()) version = "1.0.0.0";
  if (!IsReleaseVersion(version))
    throw EVantrelError("The app's version \"" + version +
                        "\" is no version X.Y.Z (one to four numbers up to 65535): give --app-version");
  // Stored as the version's plain bytes, with "--app-version" as its source in messages.
  return {kAppVersionEntry, "--app-version", std::vector<uint8_t>(version.begin(), version.end())};
}

}  // namespace

bool IsLinuxRuntime(const std::string& path) {
  std::ifstream file(fs::u8path(path), std::ios::binary);
  char magic[4] = {};
  file.read(magic, sizeof magic);
  // A file shorter than four bytes, or one that cannot be opened, reads fewer bytes and counts as
  // no Linux program.
  return file.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

std::vector<PackageEntry> CollectEntries(const PackJob& job) {
  RequireFile(job.iniPath, "Configuration file");
  const AppConfig config = ReadAppConfig(job.iniPath);
  // checked carries the --dir-name override, so the warnings describe the configuration as it will
  // be packed.
  AppConfig checked = config;
  if (!job.dirName.empty()) checked.dirName = job.dirName;
  const std::vector<std::string> configWarnings = CheckAppConfig(checked);
  if (job.onWarning)
    for (const std::string& warning : configWarnings) job.onWarning(warning);
  std::string dirName = checked.dirName;
  while (!dirName.empty() && (dirName.back() == '/' || dirName.back() == '\\')) dirName.pop_back();

  std::vector<PackageEntry> entries;
  PackageEntry ini{"vtl.ini", job.iniPath, std::nullopt};
  // The packed vtl.ini is rewritten only when --dir-name changed DirName; otherwise its contents
  // stay unset and the file is packed as it is.
  if (checked.dirName != config.dirName) ini.contents = WithDirName(config, checked.dirName);
  entries.push_back(std::move(ini));
  if (!job.loaderPath.empty()) {
    RequireFile(job.loaderPath, "Loader library");
    entries.push_back({"WebView2LoaderWin64.dll", job.loaderPath});
  } else if (!job.noLoader && !IsLinuxRuntime(job.runtimePath)) {
    throw EVantrelError(
        "No loader library given: pass --loader WebView2LoaderWin64.dll, or --no-loader when the "
        "program will find one already installed beside it");
  }
  if (!job.installerPath.empty()) {
    RequireFile(job.installerPath, "Runtime installer");
    entries.push_back({"WebView2Installer.exe", job.installerPath});
  }
  if (!job.devUrl.empty()) {
    const std::string problem = DevUrlProblem(Utf8ToUtf16(job.devUrl));
    // The development address is checked before the entry is added, so a rejected --dev-url ends
    // the job before any file is written.
    if (!problem.empty()) throw EVantrelError("--dev-url \"" + job.devUrl + "\" cannot be used: " + problem);
    entries.push_back({kDevUrlEntry, "--dev-url", std::vector<uint8_t>(job.devUrl.begin(), job.devUrl.end())});
  }
  // The desktop icon is packed only for a Linux runtime, which carries no icon resource.
  if (IsLinuxRuntime(job.runtimePath)) entries.push_back(DesktopIconEntry(job.resourceEdits.iconPath));
  // The version entry is packed in every build.
  entries.push_back(AppVersionEntry(job));
  for (const auto& [name, path] : job.extraFiles) {
    // Only --dev-url makes a development build.
    if (SameTextIgnoringCase(Utf8ToUtf16(name), Utf8ToUtf16(kDevUrlEntry))) {
      throw EVantrelError(std::string("\"") + kDevUrlEntry + "\" is the packer's own entry: use --dev-url");
    }
    if (SameTextIgnoringCase(Utf8ToUtf16(name), Utf8ToUtf16(kDesktopIconEntry))) {
      throw EVantrelError(std::string("\"") + kDesktopIconEntry + "\" is the packer's own entry: use --icon");
    }
    if (SameTextIgnoringCase(Utf8ToUtf16(name), Utf8ToUtf16(kAppVersionEntry))) {
      throw EVantrelError(std::string("\"") + kAppVersionEntry + "\" is the packer's own entry: use --app-version");
    }
    RequireFile(path, "File");
    entries.push_back({name, path});
  }

  AppFolderOptions folder;
  folder.folder = job.appDir;
  folder.entryPrefix = dirName + "/";
  folder.followOutsideLinks = job.followOutsideLinks;
  // The output, its temporary name and that name with ".signed" are left out of the app files, so
  // an output inside DIR is not packed into itself.
  if (!job.outputPath.empty()) {
    const fs::path output = fs::absolute(job.outputPath);
    folder.excluded = {output.string(), OutputTempPath(output), OutputTempPath(output) + ".signed"};
  }
  const std::vector<PackageEntry> appFiles = CollectAppFiles(folder);
  const ustring startPage = Utf8ToUtf16(StartPageEntry(dirName, config.indexHtml));
  // The start page must be one of the collected app files, compared ignoring case.
  if (std::none_of(appFiles.begin(), appFiles.end(),
                   [&](const PackageEntry& e) { return SameTextIgnoringCase(Utf8ToUtf16(e.name), startPage); })) {
    throw EVantrelError("The start page \"" + config.indexHtml + "\" (IndexHtml of \"" + job.iniPath +
                        "\") is not in \"" + job.appDir + "\"");
  }
  // The module-script warning applies only while the app runs without SecureOrigin.
  if (!config.secureOrigin && job.onWarning) {
    const std::string page = PageWithModuleScripts(appFiles);
    if (!page.empty()) {
      job.onWarning("\"" + page +
                    "\" loads module scripts, which browsers refuse on file:/// pages: set "
                    "SecureOrigin=1 in vtl.ini (the app then lives at https://app.localhost/)");
    }
  }
  if (job.onWarning) {
    for (const std::string& warning : CallsNotAllowed(appFiles, config.allow)) job.onWarning(warning);
  }
  entries.insert(entries.end(), appFiles.begin(), appFiles.end());
  return entries;
}

InstallerSpec InstallerSpecOf(const PackJob& job) {
  // vtl.ini is read again here; the installers take the app's ID, name and associations from it as
  // written, not with --dir-name applied.
  const AppConfig config = ReadAppConfig(job.iniPath);
  InstallerSpec spec;
  spec.appId = config.id;
  spec.appName = config.name;
  spec.associations = config.associations;
  if (job.resourceEdits.version) {
    const std::string version = Utf16ToUtf8(job.resourceEdits.version->ProductVersion);
    // An empty ProductVersion keeps the spec's default, while the publisher is empty unless
    // --company was given.
    if (!version.empty()) spec.version = version;
    spec.publisher = Utf16ToUtf8(job.resourceEdits.version->CompanyName);
  }
  // The program is taken from the output path, so this is called only after the packed program was
  // renamed there.
  spec.programFile = fs::absolute(fs::u8path(job.outputPath)).u8string();
  spec.programName = fs::u8path(job.outputPath).filename().u8string();
  spec.iconPath = job.resourceEdits.iconPath;
  return spec;
}

PackResult RunPackJob(const PackJob& job) {
  // Keys, option combinations, tools and the runtime are all checked before any file is written.
  if (!job.signing.Empty()) CheckSigningKeys(job.signing);
  if (!job.devUrl.empty() && (!job.setupPath.empty() || !job.msiPath.empty())) {
    throw EVantrelError("A development build (--dev-url) is not for installing: leave out --setup and --msi");
  }
  if (!job.setupPath.empty()) CheckSetupTool();
  if (!job.msiPath.empty()) CheckMsiTool();
  CheckRuntime(job.runtimePath);
  const bool forLinux = IsLinuxRuntime(job.runtimePath);
  if (forLinux && !job.signing.Empty())
    throw EVantrelError("Signing (--sign-cert, --sign-key) is for Windows programs; the runtime is a Linux program");
  if (forLinux && (!job.setupPath.empty() || !job.msiPath.empty()))
    throw EVantrelError("--setup and --msi make Windows installers; for a Linux program use --deb");
  if (!forLinux && !job.debPath.empty())
    throw EVantrelError("--deb makes a Debian package of a Linux program: pack the Linux runtime (VantrelRuntime)");
  if (!job.debPath.empty()) {
    if (!job.devUrl.empty())
      throw EVantrelError("A development build (--dev-url) is not for installing: leave out --deb");
    CheckDebTool();
  }
  const std::vector<PackageEntry> entries = CollectEntries(job);
  // The output path is checked only after CollectEntries, which then leaves the exclusion list
  // empty.
  if (job.outputPath.empty()) throw EVantrelError("No output file given");

  const fs::path output = fs::absolute(job.outputPath);
  std::error_code ec;
  if (!fs::is_directory(output.parent_path(), ec)) {
    throw EVantrelError("Cannot write \"" + job.outputPath + "\": its folder does not exist");
  }
  TempFile tempExe(OutputTempPath(output));

  // overwrite_existing lets a temporary file left from an earlier run be replaced.
  fs::copy_file(job.runtimePath, tempExe.Path(), fs::copy_options::overwrite_existing, ec);
  if (ec) throw EFileError("Cannot write \"" + tempExe.Path() + "\": " + ec.message());
  // A Linux program carries no resources: its icon goes to the desktop
  // entry of the installers instead.
  if (!job.resourceEdits.Empty() && !forLinux) {
    // Resource edits come before the package because the runtime finds the package right after the
    // image's last section.
    ApplyResourceEdits(tempExe.Path(), job.resourceEdits);
    // The package is found after the image's last section: nothing may follow it yet.
    const std::vector<uint8_t> edited = ReadFileBytes(tempExe.Path());
    const auto imageEnd = PeImageEnd(edited.data(), edited.size());
    if (!imageEnd || *imageEnd != edited.size())
      throw EVantrelError("The resource edits left \"" + tempExe.Path() + "\" with data after its image");
  }
  // The runtime's size is where the package starts, which VerifyPackage needs.
  const size_t runtimeSize = static_cast<size_t>(fs::file_size(tempExe.Path()));

  // The package goes straight behind the program, streamed: no copy of it
  // is ever made.
  PackageWriteOptions options;
  options.password = kPackagePassword;
  options.deflate = job.deflate;
  if (job.onProgress) {
    options.onProgress = [&](uint64_t done, uint64_t total) { job.onProgress("Packing", done, total); };
  }
  const std::vector<WrittenEntry> written = WritePackage(tempExe.Path(), entries, options);
  // The package's size is how much the file grew while it was written.
  const uint64_t packageSize = fs::file_size(tempExe.Path()) - runtimeSize;

  // Signing comes before verification, so the read-back checks the package of the signed file.
  if (!job.signing.Empty()) SignProgram(tempExe.Path(), job.signing);
  VerifyPackage(tempExe.Path(), runtimeSize, written);
  // Adds execute permission for all users, which a Linux program needs to run; a failure here is
  // not reported.
  fs::permissions(tempExe.Path(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  PackResult result;
  // contentSize is the sum of the written entries' sizes, the base of the "saved" figure Main
  // prints.
  for (const auto& w : written) result.contentSize += w.size;
  result.packageSize = packageSize;
  // The program takes its final name before any installer is made, since those read it from the
  // output path.
  RenameFile(Utf8ToUtf16(tempExe.Path()), Utf8ToUtf16(output.string()));
  if (!job.debPath.empty()) {
    // A total of 1 is below the 4 MiB threshold of Main's ProgressBar, so these phase calls draw
    // no bar there.
    if (job.onProgress) job.onProgress("Debian package", 0, 1);
    InstallerSpec spec = InstallerSpecOf(job);
    spec.outputPath = job.debPath;
    MakeDeb(spec);
  }
  if (job.setupPath.empty() && job.msiPath.empty()) return result;
  InstallerSpec spec = InstallerSpecOf(job);
  // The setup program is made before the MSI; both share one spec with only outputPath changed.
  for (const auto& [path, make, phase] :
       {std::tuple{&job.setupPath, &MakeSetup, "Setup"}, std::tuple{&job.msiPath, &MakeMsi, "MSI"}}) {
    if (path->empty()) continue;
    if (job.onProgress) job.onProgress(phase, 0, 1);
    spec.outputPath = *path;
    make(spec, job.signing);
  }
  return result;
}

}  // namespace vantrel::pack
