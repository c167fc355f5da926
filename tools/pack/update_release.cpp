/*
 * Makes Ed25519 update keys, signs bytes, and builds a release folder from a packed program.
 * WriteRelease splits the program file into the runtime and its appended package, then reads the
 * app ID, trusted key and version from the package's vtl.ini. It signs the whole program and, for
 * a program without a certificate table, the package alone. It then builds latest.json and parses
 * it back to verify each file, writing files only after all of this succeeds. Every public
 * function calls RequireSodium before any libsodium call.
 */
#include "tools/pack/update_release.h"

#include <sodium.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "shared/base/base64.h"
#include "shared/base/errors.h"
#include "shared/base/json_quote.h"
#include "shared/base/text_file.h"
#include "shared/config/config_keys.h"
#include "shared/config/mem_ini_file.h"
#include "shared/config/update_config.h"
#include "shared/package/elf_image.h"
#include "shared/package/package_bounds.h"
#include "shared/package/package_password.h"
#include "shared/package/zip_archive.h"
#include "shared/pe/pe_image.h"
#include "shared/update/app_version.h"
#include "shared/update/update_manifest.h"
#include "shared/update/update_signature.h"
#include "tools/pack/file_bytes.h"

namespace fs = std::filesystem;

namespace vantrel::pack {

namespace {
// sodium_init returns 1 when libsodium is already initialized, so calling it from each function is
// harmless; only a negative result means failure.
void RequireSodium() {
  if (sodium_init() < 0) throw EVantrelError("The signing library (libsodium) cannot start");
}

// Trailing newlines, carriage returns and spaces are trimmed so a key file saved with a final
// newline still decodes; leading whitespace is kept.
std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Any text that is not base64 of exactly crypto_sign_SECRETKEYBYTES (64) bytes is rejected with
// the same message.
std::string SecretKeyOf(const std::string& path) {
  const auto key = Base64Decode(ReadText(path));
  if (!key || key->size() != crypto_sign_SECRETKEYBYTES)
    throw EVantrelError("\"" + path + "\" is not a secret key made by vantrel-pack keygen");
  return *key;
}

// A libsodium Ed25519 secret key carries its public key, so it is derived here without reading the
// .pub file.
std::string PublicKeyOf(const std::string& secretKey) {
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                               reinterpret_cast<const unsigned char*>(secretKey.data()));
  return publicKey;
}

// Builds one file entry of the manifest. A non-empty `extra` must begin with ", " because it is
// appended verbatim before the closing brace.
std::string JsonFile(const std::string& url, const std::string& bytes, const std::string& signature,
                     const std::string& extra = {}) {
  return "{\"url\": " + JsonQuoteUtf8(url) + ", \"size\": " + std::to_string(bytes.size()) + ", \"sha256\": \"" +
         Sha256Hex(bytes) + "\", \"signature\": \"" + signature + "\"" + extra + "}";
}

// The secret key's file is its owner's alone from the moment it exists (on
// Windows it takes the access rights of its folder, the user's own).
void WriteSecretText(const std::string& path, const std::string& text) {
#ifdef _WIN32
  WriteText(path, text);
#else
  // With umask 077 the file is owner-only from the moment it is created; the old mask is restored
  // on both the success and the throw path.
  const mode_t previous = umask(077);
  try {
    WriteText(path, text);
  } catch (...) {
    umask(previous);
    throw;
  }
  umask(previous);
  std::error_code ec;
  // umask affects only newly created files, so this also narrows a file that already existed. A
  // failure here is ignored.
  fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::owner_write, ec);
#endif
}

// Formats the current UTC time as ISO 8601 with whole seconds and a 'Z' suffix; the 20 characters
// fit the 32-byte buffer.
std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
}  // namespace

std::string MakeUpdateKeys(const std::string& path) {
  RequireSodium();
  const std::string publicPath = path + ".pub";
  std::error_code ec;
  // Both paths are checked before either is written, so neither key file is replaced.
  if (fs::exists(fs::u8path(path), ec) || fs::exists(fs::u8path(publicPath), ec))
    throw EVantrelError("\"" + path + "\" or its .pub exists already: keys are never overwritten");
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                      reinterpret_cast<unsigned char*>(secretKey.data()));
  WriteSecretText(path, Base64Encode(secretKey) + "\n");
  // The raw secret bytes are wiped once their base64 text has been written.
  sodium_memzero(secretKey.data(), secretKey.size());
  const std::string publicText = Base64Encode(publicKey);
  WriteText(publicPath, publicText + "\n");
  return publicText;
}

// The key file is read again on each call, so WriteRelease reads it up to three times: once at 516
// and once per signature.
std::string SignUpdate(const std::string& bytes, const std::string& secretKeyPath) {
  RequireSodium();
  std::string secretKey = SecretKeyOf(secretKeyPath);
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       reinterpret_cast<const unsigned char*>(secretKey.data()));
  sodium_memzero(secretKey.data(), secretKey.size());
  return Base64Encode(signature);
}

ReleaseResult WriteRelease(const ReleaseJob& job) {
  RequireSodium();
  if (job.baseUrl.empty()) throw EVantrelError("No --base-url given: where the release's files will be served");
  // Reading the key first makes a bad key file fail before the program is read.
  const std::string publicKey = Base64Encode(PublicKeyOf(SecretKeyOf(job.keyPath)));
  const std::vector<uint8_t> file = ReadFileBytes(job.programPath);
  const std::string program(file.begin(), file.end());

  // Where the runtime ends and the package begins, and whether a signature follows.
  const auto peEnd = PeImageEnd(file.data(), file.size());
  // ELF is tried only when the file is not PE.
  const auto elfEnd = peEnd ? std::nullopt : ElfImageEnd(file.data(), file.size());
  if (!peEnd && !elfEnd) throw EVantrelError("\"" + job.programPath + "\" is no packed program");
  const size_t runtimeEnd = static_cast<size_t>(peEnd ? *peEnd : *elfEnd);
  // Only a PE file can carry a certificate table; its presence decides whether a package-only
  // update is offered.
  const auto certificate = peEnd ? PeCertificateTable(file.data(), file.size()) : std::nullopt;
  // A signed program's package ends before the certificate table and the
  // zeros that align it.
  const size_t packageEnd = PackageEndInFile(file.data(), file.size(), static_cast<uint32_t>(runtimeEnd));
  // If packageEnd is not past runtimeEnd, nothing is appended after the runtime.
  if (packageEnd <= runtimeEnd) throw EVantrelError("\"" + job.programPath + "\" carries no package");
  const std::string package = program.substr(runtimeEnd, packageEnd - runtimeEnd);

  // The app the release is for and its version, from the package itself.
  std::string appId;
  ReleaseResult result;
  {
    // The archive views this copy through the shared_ptr, which keeps the bytes alive while it
    // reads; the block ends the archive's use once ID, key and version are read.
    auto bytes = std::make_shared<std::vector<uint8_t>>(package.begin(), package.end());
    TZipArchive archive;
    archive.SetPassword(kPackagePassword);
    archive.Open(TByteView{bytes, bytes->data(), bytes->size(), {}});
    TMemoryStream ini;
    if (!archive.Extract(std::string("vtl.ini"), ini, 1 << 20))
      throw EVantrelError("\"" + job.programPath + "\" has no vtl.ini in its package");
    TMemIniFile config;
    config.SetStrings(SplitLines(DecodeTextWithBom(ini.Data(), ini.Size())));
    appId = Utf16ToUtf8(ConfigText(config, "ID"));
    // A release signed with another key than the one the program trusts
    // would be refused by every copy of it that this release makes.
    const std::string trusted = Utf16ToUtf8(ConfigText(config, "UpdatePublicKey"));
    // An empty UpdatePublicKey skips the check. The comparison is between the base64 texts.
    if (!trusted.empty() && trusted != publicKey)
      throw EVantrelError("\"" + job.programPath + "\" trusts the update key " + trusted +
                          " (UpdatePublicKey in its vtl.ini), not the key in \"" + job.keyPath + "\" (" + publicKey +
                          "): its users would refuse the updates it could then make; no release written");
    result.version = ReadAppVersion(archive);
    if (result.version.empty())
      throw EVantrelError("\"" + job.programPath +
                          "\" carries no app version: pack it again with this packer (--app-version X.Y.Z)");
  }

  // For example, "dist/Notes.exe" at version "1.2.0" gives stem "Notes-1.2.0", extension ".exe",
  // and files "Notes-1.2.0.exe" and "Notes-1.2.0.package".
  const std::string stem = fs::u8path(job.programPath).stem().u8string() + "-" + result.version;
  const std::string extension = fs::u8path(job.programPath).extension().u8string();
  // A base without a trailing '/' gets one, so the file names join into a single URL path.
  const std::string base = job.baseUrl.back() == '/' ? job.baseUrl : job.baseUrl + "/";

  // Each signature is made over the final bytes (and checked with the
  // manifest below, before anything is written).
  const std::string programSignature = SignUpdate(program, job.keyPath);
  std::string manifest = "{\n  \"appId\": " + JsonQuoteUtf8(appId) +
                         ",\n  \"version\": " + JsonQuoteUtf8(result.version) +
                         ",\n  \"notes\": " + JsonQuoteUtf8(job.notes) + ",\n  \"date\": \"" + UtcNow() +
                         "\",\n  \"program\": " + JsonFile(base + stem + extension, program, programSignature);
  // The package alone fits a runtime identical to the one it was packed
  // with; a signed program is replaced whole (its signature covers all).
  if (!certificate) {
    const std::string packageSignature = SignUpdate(package, job.keyPath);
    manifest +=
        ",\n  \"package\": " + JsonFile(base + stem + ".package", package, packageSignature,
                                        ", \"runtimeSha256\": \"" + Sha256Hex(program.substr(0, runtimeEnd)) + "\"");
  }
  manifest += "\n}\n";
  // Read back as the programs will read it, each file checked against it
  // (size, hash, signature by this key): a release they would refuse (an
  // http address off this machine, say) is never written.
  try {
    // Only EUpdateRefused is reworded here; any other exception passes through unchanged, and in
    // both cases nothing is written.
    const TUpdateManifest read = ParseUpdateManifest(manifest);
    VerifyUpdateFile(program, read.program, publicKey);
    if (read.package) VerifyUpdateFile(package, *read.package, publicKey);
  } catch (const EUpdateRefused& refused) {
    throw EVantrelError(std::string(refused.what()) + ": no release written");
  }

  // Without an error code, a failure here throws filesystem_error.
  fs::create_directories(fs::u8path(job.outDir));
  const fs::path out = fs::u8path(job.outDir);
  WriteText((out / (stem + extension)).u8string(), program);
  if (!certificate) WriteText((out / (stem + ".package")).u8string(), package);
  result.manifestPath = (out / "latest.json").u8string();
  // latest.json is written last, so a failure while writing the update files leaves no new
  // manifest pointing at them.
  WriteText(result.manifestPath, manifest);
  result.programSize = program.size();
  // A package size of 0 tells the caller no package file was written because the program is
  // signed.
  result.packageSize = certificate ? 0 : package.size();
  return result;
}

}  // namespace vantrel::pack
