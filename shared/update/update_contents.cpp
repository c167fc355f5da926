/*
 * Checks that update bytes hold a package for the expected app and version. For a whole program,
 * it finds where the PE or ELF image ends and where the appended package ends. It then opens that
 * byte range as a password-protected zip, reads the ID from vtl.ini and the stored app version,
 * and compares both with the expected values.
 */
#include "shared/update/update_contents.h"

#include <memory>

#include "shared/base/memory_stream.h"
#include "shared/base/text_file.h"
#include "shared/config/config_keys.h"
#include "shared/config/mem_ini_file.h"
#include "shared/package/elf_image.h"
#include "shared/package/package_bounds.h"
#include "shared/package/package_password.h"
#include "shared/package/zip_archive.h"
#include "shared/pe/pe_image.h"
#include "shared/update/app_version.h"
#include "shared/update/update_manifest.h"

namespace vantrel {

void CheckUpdateContents(const std::string& bytes, bool packageOnly, const std::string& appId,
                         const std::string& version) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t start = 0, end = bytes.size();
  if (!packageOnly) {
    const auto peEnd = PeImageEnd(data, bytes.size());
    // ELF is tried only when the bytes are not a PE image.
    const auto elfEnd = peEnd ? std::nullopt : ElfImageEnd(data, bytes.size());
    if (!peEnd && !elfEnd) throw EUpdateRefused("The update is no program of this kind");
    start = static_cast<size_t>(peEnd ? *peEnd : *elfEnd);
    // A signed program's package ends before its certificate table's padding.
    end = PackageEndInFile(data, bytes.size(), static_cast<uint32_t>(start));
    // An empty or inverted range has no package, for example a program whose package end equals
    // its image end.
    if (end <= start) throw EUpdateRefused("The update is a program without a package");
  }
  std::string id, packed;
  try {
    TZipArchive archive;
    archive.SetPassword(kPackagePassword);
    // The bytes outlive the archive: it borrows them.
    archive.Open(TByteView{std::shared_ptr<const void>(), data + start, end - start, {}});
    TMemoryStream ini;
    if (!archive.Extract(std::string("vtl.ini"), ini, 1 << 20))
      throw EUpdateRefused("The update's package has no vtl.ini");
    TMemIniFile config;
    config.SetStrings(SplitLines(DecodeTextWithBom(ini.Data(), ini.Size())));
    id = Utf16ToUtf8(ConfigText(config, "ID"));
    packed = ReadAppVersion(archive);
  } catch (const EZipError& error) {
    throw EUpdateRefused(std::string("The update's package cannot be read: ") + error.what());
  }
  if (id != appId)
    throw EUpdateRefused("The update's package is another application's (\"" + id + "\", this is \"" + appId + "\")");
  // A package without a stored version yields an empty string, which matches only an empty
  // expected version.
  if (packed != version)
    throw EUpdateRefused("The update's package is version \"" + packed + "\" where its manifest says \"" + version +
                         "\"");
}

}  // namespace vantrel
