/*
 * Reads the package's version entry, capped at 64 bytes, with trailing newlines and spaces
 * removed; it returns the entry only if it is a release version, and returns empty for a missing
 * entry or any zip error.
 */
#include "shared/update/app_version.h"

#include "shared/base/memory_stream.h"
#include "shared/package/zip_archive.h"
#include "shared/update/update_version.h"

namespace vantrel {

std::string ReadAppVersion(TZipArchive& zip) {
  TMemoryStream stream;
  try {
    if (!zip.Extract(std::string(kAppVersionEntry), stream, 64)) return {};
  } catch (const EZipError&) {
    return {};
  }
  std::string text(reinterpret_cast<const char*>(stream.Data()), stream.Size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return IsReleaseVersion(text) ? text : std::string();
}

}  // namespace vantrel
