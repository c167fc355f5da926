#include "engines/standin/loader/standin_options.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "engines/standin/json_text.h"
#include "engines/standin/wine_paths_win32.h"

namespace vantrel::standin {

namespace {
std::wstring Wide(const std::string& text) {
  const ustring utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8(const wchar_t* text) { return Utf16ToUtf8(ustring(reinterpret_cast<const char16_t*>(text))); }

// The variable's value; `present` says whether it is set at all.
std::string Variable(const std::string& name, bool* present = nullptr) {
  // 32768 wide characters covers the largest value a Windows environment variable can hold, so one
  // call is enough.
  std::vector<wchar_t> buffer(32768);
  // GetEnvironmentVariableW returns 0 both for an unset variable and for an empty one; with the
  // last error cleared first, only ERROR_ENVVAR_NOT_FOUND counts as unset.
  SetLastError(0);
  const DWORD length = GetEnvironmentVariableW(Wide(name).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  const bool found = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  if (present) *present = found;
  return found ? Utf8(buffer.data()) : std::string();
}

HRESULT ResultOption(const char* name) {
  const std::string text = StandInOption(name);
  // Base 0 lets strtoul read 0x-prefixed hex as well as decimal, so "0x80004005" gives E_FAIL; an
  // unset or empty option gives S_OK.
  return text.empty() ? S_OK : static_cast<HRESULT>(std::strtoul(text.c_str(), nullptr, 0));
}
}  // namespace

std::string StandInOption(const char* name) {
  bool present = false;
  // A VANTREL_STANDIN_ variable that is set, even to empty, wins; the older name is read only when
  // it is unset.
  std::string value = Variable(std::string("VANTREL_STANDIN_") + name, &present);
  return present ? value : Variable(std::string("FAKE_WEBVIEW2_") + name);
}

void ClearStandInOption(const char* name) {
  // A null value deletes the variable, and both names are removed so the fallback cannot bring the
  // value back.
  SetEnvironmentVariableW(Wide(std::string("VANTREL_STANDIN_") + name).c_str(), nullptr);
  SetEnvironmentVariableW(Wide(std::string("FAKE_WEBVIEW2_") + name).c_str(), nullptr);
}

bool UsesChromium() { return StandInOption("ENGINE") == "chromium"; }

Config ConfigFromEnvironment() {
  Config config;
  config.environmentResult = ResultOption("ENVIRONMENT_RESULT");
  config.controllerResult = ResultOption("CONTROLLER_RESULT");
  // Read as decimal; unset or non-numeric text gives 0 ms.
  config.scriptCompletionDelayMs =
      static_cast<unsigned>(std::strtoul(StandInOption("SCRIPT_DELAY_MS").c_str(), nullptr, 10));
  // Chromium offers every frame's and worker's requests, as current
  // runtimes do through ICoreWebView2_22; the scripted engine only when asked.
  const std::string offer22 = StandInOption("OFFER_22");
  // "1" turns the offer on and any other non-empty value, such as "0", turns it off; an unset
  // option leaves it to the engine choice.
  config.offersWebView22 = offer22 == "1" || (offer22.empty() && UsesChromium());
  return config;
}

std::string InstalledVersion() {
  const std::string version = StandInOption("VERSION");
  if (!version.empty()) return version;
  const std::string marker = StandInOption("INSTALLED_MARKER");
  // An existing marker file, or a named Chromium helper, reports a fixed version; a non-empty
  // VERSION overrides both.
  if (!marker.empty() && GetFileAttributesW(Wide(marker).c_str()) != INVALID_FILE_ATTRIBUTES) return "120.0.2210.91";
  // The Chromium engine is there when its helper is named.
  if (UsesChromium() && !StandInOption("CHROMIUM_HELPER").empty()) return "120.0.2210.91";
  return {};
}

std::string BrowserEnvironmentJson() {
  static const char* const kNames[] = {"WEBVIEW2_USER_DATA_FOLDER",          "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                       "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                                       "WEBVIEW2_CHANNEL_SEARCH_KIND",       "WEBVIEW2_RELEASE_CHANNELS"};
  std::string json = "{";
  for (const char* name : kNames) {
    bool present = false;
    const std::string value = Variable(name, &present);
    // Only the first entry has no leading comma, because json is still just "{" then; unset
    // variables become null, while set ones, even empty, go through J.
    json += (json.size() > 1 ? "," : "") + J(name) + ":" + (present ? J(value) : std::string("null"));
  }
  return json + "}";
}

std::string NamedUserDataFolder() { return Variable("WEBVIEW2_USER_DATA_FOLDER"); }

std::string UserDataFolderOnLinux() {
  const std::string folder = NamedUserDataFolder();
  if (folder.empty()) return {};
  // Anything LinuxPathOf gives that does not start with '/' is dropped, and trailing slashes are
  // then stripped except for a lone root, so /home/u/data/ becomes /home/u/data and / stays /.
  std::string linux = LinuxPathOf(Utf8ToUtf16(folder));
  if (linux.empty() || linux[0] != '/') return {};  // not under Wine
  while (linux.size() > 1 && linux.back() == '/') linux.pop_back();
  return linux;
}

}  // namespace vantrel::standin
