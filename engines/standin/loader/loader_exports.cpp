// The stand-in for Microsoft's WebView2 loader library under Wine: the
// loader's exports over the stand-in's object model, its pages in the
// scripted engine or in a real Chromium. Configured by environment
// variables (VANTREL_STANDIN_*; the older FAKE_WEBVIEW2_* names are still
// read), see standin_options.h.
#include <windows.h>
#include <objbase.h>

#include "engines/standin/chromium/chromium_engine_win32.h"
#include "engines/standin/json_text.h"
#include "engines/standin/loader/shared_browser_options.h"
#include "engines/standin/loader/standin_options.h"
#include "engines/standin/scenario.h"
#include "engines/standin/session.h"

using namespace vantrel;
using namespace vantrel::standin;

namespace {

// The process's one session, made from the environment at the first call
// (the library's start-up value).
Session& ProcessSession() {
  static const std::shared_ptr<Session> session = [] {
    auto made = Session::Create(ConfigFromEnvironment());
    made->transcript().SetFile(StandInOption("TRANSCRIPT"));
    return made;
  }();
  return *session;
}

// The session that makes environments: its scenario is read then (the
// runtime check may load and free the library before).
Session& EnvironmentSession() {
  static const bool scenarioRead = [] {
    const std::string scenario = StandInOption("SCENARIO");
    if (!scenario.empty()) ProcessSession().scenario().Load(scenario);
    // Played by this process only: windows it opens for the page start anew.
    ClearStandInOption("SCENARIO");
    return true;
  }();
  (void)scenarioRead;
  return ProcessSession();
}

EngineStarter StarterFromEnvironment() {
  if (!UsesChromium()) return {};
  vantrel::standin::chromium::HelperOptions options;
  const std::string node = StandInOption("NODE");
  options.node = node.empty() ? u"Z:\\usr\\bin\\node" : vantrel::Utf8ToUtf16(node);
  options.helperPath = StandInOption("CHROMIUM_HELPER");
  // The profile lives in the user data folder the program names, as
  // WebView2's does: what pages store survives a restart.
  options.profile = UserDataFolderOnLinux();
  return vantrel::standin::chromium::ChromiumEngineStarter(options);
}

// What an environment's browser runs with: the folder it comes from, its
// arguments, language, channel and sign-in choice, from the call and the
// environment variables that override it.
std::string BrowserOptionsText(PCWSTR browserFolder, ICoreWebView2EnvironmentOptions* options) {
  std::string arguments, language;
  BOOL singleSignOn = FALSE;
  if (options) {
    LPWSTR value = nullptr;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&value))) arguments = TakeCoTaskStringAsUtf8(value);
    value = nullptr;
    if (SUCCEEDED(options->get_Language(&value))) language = TakeCoTaskStringAsUtf8(value);
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&singleSignOn);
  }
  return "browser=" + Utf16ToUtf8(FromWide(browserFolder)) + "\nenvironment=" + BrowserEnvironmentJson() +
         "\narguments=" + arguments + "\nlanguage=" + language + "\nsso=" + (singleSignOn ? "1" : "0");
}

// The user data folder: the variable overrides the call; without either,
// WebView2 puts it beside the program.
std::wstring UserDataFolder(PCWSTR userDataFolder) {
  const std::string named = NamedUserDataFolder();
  if (!named.empty()) {
    const ustring wide = Utf8ToUtf16(named);
    return std::wstring(wide.begin(), wide.end());
  }
  if (userDataFolder && *userDataFolder) return userDataFolder;
  wchar_t program[MAX_PATH * 4];
  const DWORD programLength = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  return std::wstring(program, programLength) + L".WebView2";
}

// Creates an environment unless its folder's browser runs with other
// options. The claim is made as the environment starts, after the call
// passed the apartment check: a refused call claims nothing.
HRESULT CreateSharing(PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Session& session = EnvironmentSession();
  const std::wstring folder = UserDataFolder(userDataFolder);
  const std::string optionsText = BrowserOptionsText(browserFolder, options);
  EngineStarter engine = StarterFromEnvironment();
  if (!engine) engine = ScriptedEngineStarter();
  const EngineStarter sharing = [&session, folder, optionsText, engine](const std::shared_ptr<HomeThread>& home,
                                                                        EngineStarted started) {
    std::shared_ptr<void> claim;
    const HRESULT claimed = SharedBrowserOptions::Claim(folder, optionsText, claim);
    if (FAILED(claimed)) {
      session.Record(
          "{\"refused\":\"CreateCoreWebView2Environment\",\"why\":\"the browser of this user data folder "
          "runs with other options\",\"folder\":" +
          J(folder.c_str()) + "}");
      return started(claimed, {}, {});
    }
    session.KeepForLife(std::move(claim));
    engine(home, std::move(started));
  };
  return session.CreateEnvironment(handler, sharing);
}

HRESULT ReportVersion(const char* call, PCWSTR folder, LPWSTR* versionInfo) {
  const std::string version = InstalledVersion();
  ProcessSession().Record(std::string("{\"call\":\"") + call +
                          "\",\"folder\":" + (folder ? J(folder) : std::string("null")) + ",\"answer\":" + J(version) +
                          ",\"env\":" + BrowserEnvironmentJson() + "}");
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  if (version.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *versionInfo = vantrel::MakeCoTaskString(vantrel::Utf8ToUtf16(version));
  return *versionInfo ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  return ReportVersion("GetAvailableCoreWebView2BrowserVersionString", browserExecutableFolder, versionInfo);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  return ReportVersion("GetCoreWebView2BrowserVersionString", browserExecutableFolder, versionInfo);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateSharing(nullptr, nullptr, nullptr, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateSharing(browserExecutableFolder, userDataFolder, options, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR, PCWSTR, int* result) {
  if (result) *result = 0;
  return S_OK;
}

// For test programs: the stand-in's objects alive now, and the breaches of
// the contract recorded so far.
__declspec(dllexport) int STDAPICALLTYPE StandInLiveObjects() { return ProcessSession().LiveObjects(); }
__declspec(dllexport) int STDAPICALLTYPE StandInViolations() { return ProcessSession().Violations(); }

}  // extern "C"
