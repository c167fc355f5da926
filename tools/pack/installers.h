#pragma once
// Makes the setup program (makensis) and the Windows Installer package
// (wixl) of a packed program, signed like the program when keys are given.
#include "tools/pack/code_signing.h"
#include "tools/pack/installer_script.h"

namespace vantrel::pack {

// Throws EVantrelError naming the Debian package when the tool is missing.
void CheckSetupTool();
void CheckMsiTool();

// Each writes spec.outputPath through a temporary file beside it, which is
// renamed into place only when the tool (and the signing) succeeded.
void MakeSetup(const InstallerSpec& spec, const SigningKeys& signing);
void MakeMsi(const InstallerSpec& spec, const SigningKeys& signing);

}  // namespace vantrel::pack
