// The release manifest a program downloads from its author's server (or
// from whoever answers in its place): any bytes are read or refused with a
// reason, and a read one leads to an offer or a refusal, never a crash. The
// updater's record in the app's data folder (any file a user or another
// program left there) is read with the same input: as a record or as none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/update/update_journal.h"
#include "shared/update/update_manifest.h"
#include "shared/update/update_offer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  try {
    const TUpdateManifest manifest = ParseUpdateManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    ChooseUpdate(manifest, {manifest.appId, "1.2.3", manifest.package ? manifest.package->runtimeSha256 : ""});
  } catch (const EUpdateRefused&) {
  }
  if (const auto journal = ParseUpdateJournal(std::string(reinterpret_cast<const char*>(data), size)))
    LastUpdateResultJson(*journal);
  return 0;
}
