#pragma once
// Programs naming one user data folder share one browser, which runs with
// the options of the environment that started it. WebView2 refuses an
// environment with other options while that browser runs
// (HRESULT_FROM_WIN32(ERROR_INVALID_STATE)); so does the stand-in.
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace vantrel::standin {

// The options of the first environment of a folder are kept in a named
// section of the user's session for as long as a process holding them runs.
class SharedBrowserOptions {
 public:
  // S_OK when `options` are the folder's (made so when it has none yet); the
  // claim is then kept in `held` for the process's life. ERROR_INVALID_STATE
  // as an HRESULT when another process (or an earlier environment) uses the
  // folder with other options.
  static HRESULT Claim(const std::wstring& userDataFolder, const std::string& options, std::shared_ptr<void>& held);
};

}  // namespace vantrel::standin
