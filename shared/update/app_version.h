#pragma once
// The app's release version, as the packer stores it in the package: what
// the updater compares releases with. It lives in the package, not in the
// program's version resource, so that a release of the app alone (the
// package with an unchanged runtime) carries its version with it.
#include <string>

namespace vantrel {

class TZipArchive;

inline constexpr char kAppVersionEntry[] = "vtl-version.txt";

// The version stored in the package; empty when it has none (a program
// packed before it was stored) or what it holds is no version.
std::string ReadAppVersion(TZipArchive& zip);

}  // namespace vantrel
