/*
 * Checks signing keys and signs the packed program with osslsigncode on non-Windows builds;
 * Windows builds check the key files and then refuse to sign. CheckSigningKeys is meant to fail
 * early, before packing. SignProgram writes a ".signed" copy and renames it over the program only
 * when the tool succeeds.
 */
#include "tools/pack/code_signing.h"

#include <filesystem>
#include <vector>

#include "shared/base/errors.h"
#include "tools/pack/external_tool.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
constexpr char kSigner[] = "osslsigncode";

void RequireFile(const std::string& path, const char* what) {
  std::error_code ec;
  // The error_code overload turns an unreadable path into "not found" instead of an exception.
  if (!fs::is_regular_file(path, ec)) throw EVantrelError(std::string(what) + " not found: \"" + path + "\"");
}
}  // namespace

void CheckSigningKeys(const SigningKeys& keys) {
  if (keys.certificatePath.empty() || keys.keyPath.empty()) {
    throw EVantrelError("Signing needs both --sign-cert and --sign-key");
  }
  RequireFile(keys.certificatePath, "Signing certificate");
  RequireFile(keys.keyPath, "Signing key");
#ifdef _WIN32
  // Throws even when both files exist, after they have been checked.
  throw EVantrelError("This build of vantrel-pack does not sign; sign the packed program with your signing tool");
#else
  if (FindOnPath(kSigner).empty()) {
    throw EVantrelError(
        "Cannot sign: osslsigncode is not installed (Debian package osslsigncode); or sign the "
        "packed program yourself afterwards");
  }
#endif
}

void SignProgram(const std::string& exePath, const SigningKeys& keys) {
#ifdef _WIN32
  (void)exePath;
  (void)keys;
  throw EVantrelError("This build of vantrel-pack does not sign");
#else
  const std::string signedPath = exePath + ".signed";
  std::error_code ec;
  // A stale signed copy from an earlier run is removed first.
  fs::remove(signedPath, ec);
  const int code = RunTool({FindOnPath(kSigner), "sign", "-certs", keys.certificatePath, "-key", keys.keyPath, "-in",
                            exePath, "-out", signedPath});
  if (code != 0) {
    // A partial signed copy is removed, and the unsigned program stays in place.
    fs::remove(signedPath, ec);
    throw EVantrelError("osslsigncode could not sign \"" + exePath + "\" with \"" + keys.certificatePath +
                        "\" (exit code " + std::to_string(code) + ")");
  }
  // The original is replaced only after a successful signing.
  fs::rename(signedPath, exePath, ec);
  if (ec) throw EFileError("Cannot replace \"" + exePath + "\" by its signed copy: " + ec.message());
#endif
}

}  // namespace vantrel::pack
