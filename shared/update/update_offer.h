#pragma once
// Which update a running program takes from a manifest: none when the
// release is not newer; the package alone when it fits the running
// runtime (same hash), else the whole program.
#include <string>

#include "shared/update/update_manifest.h"

namespace vantrel {

struct TRunningProgram {
  std::string appId;
  std::string version;
  std::string runtimeSha256;  // of the program's image without its package
};

struct TUpdateOffer {
  bool available = false;
  bool packageOnly = false;
  TUpdateFile file;  // what to download when available
};

// Throws EUpdateRefused for a manifest of another application.
TUpdateOffer ChooseUpdate(const TUpdateManifest& manifest, const TRunningProgram& running);

}  // namespace vantrel
