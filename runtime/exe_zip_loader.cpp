#include "runtime/exe_zip_loader.h"

#include <exception>

#include "shared/config/config_keys.h"
#include "shared/base/errors.h"
#include "runtime/localized_messages.h"
#include "runtime/updater_wiring.h"
#include "shared/edge/edge_loader_path.h"
#include "shared/config/app_id.h"
#include "shared/config/associations.h"
#include "shared/config/desktop_entry.h"
#include "shared/config/dev_build.h"
#include "shared/base/text_file.h"

namespace vantrel {

namespace {
// The child-window arguments: the identifier and the address to show.
bool HasChildInstanceArguments(const std::vector<ustring>& args, const ustring& appId) {
  return args.size() == 2 && args[0] == appId;
}

// `App.exe --register` / `--unregister`: the only argument. A link or a file
// the shell passes always starts with its scheme or a drive, never with "--".
void ChangeShellRegistrationWhenAsked(IStartupHost& host, const TStartupValues& values) {
  const std::vector<ustring> args = host.CommandLineArgs();
  if (args.size() != 1 || (args[0] != u"--register" && args[0] != u"--unregister")) return;
  TShellApp app;
  app.appId = values.AppID;
  app.appName = values.AppName;
  app.associations = ReadAssociations(*values.ProjectINI);
  app.iconPng = ReadDesktopIcon(*values.ExeZip);
  host.ChangeShellRegistration(app, args[0] == u"--register");
  throw EProcessExit{0};
}
}  // namespace

std::vector<uint8_t> ReadDesktopIcon(TZipArchive& zip) {
  constexpr uint64_t kLargestIcon = 4u << 20;
  TMemoryStream stream;
  try {
    if (!zip.Extract(std::string(kDesktopIconEntry), stream, kLargestIcon)) return {};
  } catch (const EZipError&) {
    return {};
  }
  std::vector<uint8_t> png(stream.Data(), stream.Data() + stream.Size());
  return PngSizeFolder(png).empty() ? std::vector<uint8_t>() : png;
}

ustring IncludeTrailingBackslash(const ustring& path, char16_t separator) {
  return !path.empty() && path.back() == separator ? path : path + separator;
}

ustring AppDataFolderFor(const ustring& localAppDataDirPath, const ustring& appId, char16_t separator) {
  if (!AppIdProblem(appId).empty()) throw EVantrelError("No application folder for an invalid identifier");
  return IncludeTrailingBackslash(IncludeTrailingBackslash(localAppDataDirPath, separator) + appId, separator);
}

void ShowFatalMessage(IStartupHost& host, int index) {
  // Each text is looked up on its own, as the language may be asked anew.
  const ustring text = GetLocalizedMessageFor(index, host.UserLanguageCode());
  const ustring accept = GetLocalizedMessageFor(kMsgAccept, host.UserLanguageCode());
  const ustring title = GetLocalizedMessageFor(kMsgErrorTitle, host.UserLanguageCode());
  host.MessageDlg(text, TMsgDlgType::Error, mbYes, {accept}, title);
}

void LoadProjectINI(TStartupValues& values) {
  TMemoryStream stream;
  // A configuration is a few lines; a huge one is a damaged or hostile package.
  constexpr uint64_t kMaxConfigurationSize = 1 << 20;
  try {
    values.ExeZip->Extract(std::string("vtl.ini"), stream, kMaxConfigurationSize);
  } catch (const EZipError& error) {
    throw EVantrelError(std::string("The configuration file vtl.ini cannot be read: ") + error.what());
  }
  const ustring text = DecodeTextWithBom(stream.Data(), stream.Size());
  values.ProjectINI->SetStrings(SplitLines(text));
}

// The dev server's address of a development build: its own package entry.
ustring ReadDevUrl(TZipArchive& zip) {
  TMemoryStream stream;
  try {
    if (!zip.Extract(std::string(kDevUrlEntry), stream, 4096)) return {};
  } catch (const EZipError&) {
    return {};
  }
  ustring url(TrimControls(DecodeTextWithBom(stream.Data(), stream.Size())));
  return DevUrlProblem(url).empty() ? url : ustring();
}

void LoadExeZip(IStartupHost& host, const IProgramImage& program, TStartupValues& values) {
  // 1. Objects.
  values.ExeUtils = std::make_unique<TExeUtils>(program);
  values.ExeZip = std::make_unique<TZipArchive>();
  values.ProjectINI = std::make_unique<TMemIniFile>();

  // 2. Package present?
  if (!values.ExeUtils->ExeHasAttachedStub()) {
    ShowFatalMessage(host, kMsgNoPackage);
    throw EProcessExit{0};
  }

  // 3-4. Password first, then the package where it lies in the program's
  // file (mapped read-only for the life of the process, never extracted).
  values.ExeZip->SetPassword(kPackagePassword);
  values.ExeZip->Open(values.ExeUtils->MapZipFromExe());

  // 5-7. Configuration and identity.
  LoadProjectINI(values);
  const TMemIniFile& ini = *values.ProjectINI;
  values.AppID = ConfigText(ini, "ID");
  values.AppName = ConfigText(ini, "Name");
  values.AppDirName = ConfigText(ini, "DirName");
  values.AppIndexHtml = ConfigText(ini, "IndexHtml");
  if (values.AppID.empty() || values.AppName.empty() || values.AppDirName.empty()) throw EProcessExit{0};
  // The identifier names a folder that may later be deleted: refuse it before
  // any folder is made.
  const std::string idProblem = AppIdProblem(values.AppID);
  if (!idProblem.empty()) {
    throw EVantrelError("The application identifier \"" + Utf16ToUtf8(values.AppID) +
                        "\" in vtl.ini cannot be used: " + idProblem + ".");
  }

  values.DevUrl = ReadDevUrl(*values.ExeZip);

  // Registering link schemes and file types needs neither the browser nor
  // the password: it shows nothing of the app.
  ChangeShellRegistrationWhenAsked(host, values);

  // 8. Visual style.
  const ustring theme = ConfigText(ini, "Theme");
  if (theme != u"Windows") host.SelectStyle(theme);

  // 9-10. Per-application folders.
  const char16_t separator = host.PathSeparator();
  values.AppDataDirPath = AppDataFolderFor(host.LocalAppDataDirPath(), values.AppID, separator);
  host.ForceDirectories(values.AppDataDirPath);
  values.BrowserDataDirPath = values.AppDataDirPath + host.BrowserDataFolderName() + separator;
  EdgeLoaderPath = values.BrowserDataDirPath + u"WebView2LoaderWin64.dll";
  host.ForceDirectories(values.BrowserDataDirPath);

  // An update under way goes on before anything is shown: this process
  // may hand the program's place over, or take it, and end here.
  if (IUpdateSystem* updates = host.UpdateSystem();
      updates && !HasChildInstanceArguments(host.CommandLineArgs(), values.AppID) &&
      RunUpdateStart(TUpdateStartPhase::Early, *updates, values, program.ExePath(), host.CommandLineArgs()) ==
          TUpdateStartAction::Exit)
    throw EProcessExit{0};

  // 11. Browser runtime; ends the process unless the runtime is there.
  host.ProvisionBrowserRuntime(values);

  // 12. A child instance skips the password prompt, when it can prove that
  // it is one; without the proof its arguments are ignored.
  values.ChildInstance =
      HasChildInstanceArguments(host.CommandLineArgs(), values.AppID) && host.TakeChildInstanceProof();
  if (values.ChildInstance) return;

  // 13. Password gate.
  const ustring password = ConfigText(ini, "Password");
  if (!password.empty() && !host.PasswordGate(values.AppName, password)) throw EProcessExit{0};
}

int RunProgram(IStartupHost& host, const IProgramImage& program, TStartupValues& values) {
  try {
    LoadExeZip(host, program, values);

    if (!ConfigBool(*values.ProjectINI, "AllowInstances")) {
      const bool alreadyRunning = host.CreateInstanceMutex(values.AppID);
      if (alreadyRunning && !values.ChildInstance) {
        host.ActivateRunningInstance(values.AppID);
        return 0;
      }
    }
    // An update prepared for the next start starts now, in this one's place.
    if (IUpdateSystem* updates = host.UpdateSystem();
        updates && !values.ChildInstance &&
        RunUpdateStart(TUpdateStartPhase::SoleInstance, *updates, values, program.ExePath(), host.CommandLineArgs()) ==
            TUpdateStartAction::Exit)
      return 0;

    host.RunMainWindow(values);
    return 0;
  } catch (const EProcessExit& exit) {
    return exit.exitCode;
  } catch (const std::exception& error) {
    host.ShowApplicationError(error.what());
    return 1;
  } catch (...) {
    host.ShowApplicationError("Unknown error");
    return 1;
  }
}

}  // namespace vantrel
