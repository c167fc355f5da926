#pragma once
// What a verified update holds must also fit the program it replaces: its
// package is the same application's, at the version its manifest names.
// Otherwise the new program would start as another app (its data elsewhere,
// no way back), or offer itself the same update at every check.
#include <string>

namespace vantrel {

// Throws EUpdateRefused unless `bytes` (the package alone, or a whole
// program with its package appended) hold a package whose vtl.ini names
// `appId` and whose app version is `version`.
void CheckUpdateContents(const std::string& bytes, bool packageOnly, const std::string& appId,
                         const std::string& version);

}  // namespace vantrel
