#pragma once
// The stand-in's settings for a process, from its environment:
//   VANTREL_STANDIN_TRANSCRIPT   file receiving one JSON line per host call and page event
//   VANTREL_STANDIN_SCENARIO     scenario file played after the host's first navigation
//   VANTREL_STANDIN_ENVIRONMENT_RESULT / _CONTROLLER_RESULT   HRESULTs of the completions
//   VANTREL_STANDIN_SCRIPT_DELAY_MS   how long a document-creation script takes to be in effect
//   VANTREL_STANDIN_OFFER_22     "1": the browser offers ICoreWebView2_22 (the
//                                Chromium engine does unless this is "0")
//   VANTREL_STANDIN_VERSION      version text the runtime check gets (empty: none), or
//   VANTREL_STANDIN_INSTALLED_MARKER   a file whose existence means "installed"
//   VANTREL_STANDIN_ENGINE       "chromium": pages in a real Chromium, with
//   VANTREL_STANDIN_CHROMIUM_HELPER   the Linux path of engines/standin/chromium/helper.mjs
//   VANTREL_STANDIN_NODE         Windows path of node (default Z:\usr\bin\node)
// Each is also read under its older name FAKE_WEBVIEW2_<NAME>.
#include <string>

#include "engines/standin/session.h"

namespace vantrel::standin {

// The value of VANTREL_STANDIN_<name> (else FAKE_WEBVIEW2_<name>), UTF-8.
std::string StandInOption(const char* name);
void ClearStandInOption(const char* name);
bool UsesChromium();
Config ConfigFromEnvironment();
// The version the runtime check reports (empty: no runtime installed).
std::string InstalledVersion();
// {"WEBVIEW2_USER_DATA_FOLDER": ..., ...} with null for absent variables.
std::string BrowserEnvironmentJson();
// The user data folder the program names by WEBVIEW2_USER_DATA_FOLDER
// (UTF-8); empty when it names none.
std::string NamedUserDataFolder();
// The Linux path of the user data folder the program names
// (WEBVIEW2_USER_DATA_FOLDER); empty when none is named or Wine cannot say.
std::string UserDataFolderOnLinux();

}  // namespace vantrel::standin
