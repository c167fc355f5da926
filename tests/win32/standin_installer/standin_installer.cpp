// The stand-in for the WebView2 runtime installer: records how it was
// started and, when VANTREL_STANDIN_INSTALLER_SUCCEEDS=1, "installs" the
// runtime by creating the marker file the stand-in loader looks for.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "engines/standin/json_text.h"
#include "engines/standin/loader/standin_options.h"
#include "engines/standin/system.h"

using namespace vantrel::standin;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  const std::string transcript = StandInOption("TRANSCRIPT");
  if (!transcript.empty()) {
    AppendLine(transcript, "{\"call\":\"installer\",\"arguments\":" + J(reinterpret_cast<const WCHAR*>(commandLine)) +
                               ",\"env\":" + BrowserEnvironmentJson() + "}");
  }
  // Lets a test take a picture of the installation window meanwhile.
  const int seconds = std::atoi(StandInOption("INSTALLER_SECONDS").c_str());
  if (seconds > 0) Sleep(static_cast<DWORD>(seconds) * 1000);
  if (StandInOption("INSTALLER_SUCCEEDS") == "1") {
    const vantrel::ustring marker = vantrel::Utf8ToUtf16(StandInOption("INSTALLED_MARKER"));
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(marker.c_str()), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return 0;
}
