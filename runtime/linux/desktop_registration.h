#pragma once
// `App --register` / `--unregister` on Linux: the app's .desktop entry and
// file types for the current user under ~/.local/share, and the app as
// the default handler of its link schemes and file types.
#include "shared/config/shell_registration.h"

namespace vantrel {

void ChangeDesktopRegistration(const TShellApp& app, bool registering);

}  // namespace vantrel
