/*
 * Decides from a parsed manifest whether the running program updates, and which file it fetches.
 */
#include "shared/update/update_offer.h"

#include "shared/update/update_version.h"

namespace vantrel {

TUpdateOffer ChooseUpdate(const TUpdateManifest& manifest, const TRunningProgram& running) {
  if (manifest.appId != running.appId)
    throw EUpdateRefused("The update is for another application (\"" + manifest.appId + "\", this is \"" +
                         running.appId + "\")");
  const auto newer = CompareReleaseVersions(manifest.version, running.version);
  if (!newer)
    throw EUpdateRefused("This program's version \"" + running.version + "\" cannot be compared with a release");
  TUpdateOffer offer;
  // A release equal to or older than the running version returns an offer with available false.
  if (*newer <= 0) return offer;
  offer.available = true;
  // The package alone is chosen only when its runtime hash equals the running one.
  offer.packageOnly = manifest.package && manifest.package->runtimeSha256 == running.runtimeSha256;
  offer.file = offer.packageOnly ? *manifest.package : manifest.program;
  return offer;
}

}  // namespace vantrel
