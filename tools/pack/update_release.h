#pragma once
// Releases an app updates itself from (their version is the one the
// packer stored in the program's package): an Ed25519 key pair (libsodium), and
// a release folder holding the update files and their manifest latest.json,
// each file signed over its final bytes (after Authenticode signing) and
// checked against the public key before the manifest is written.
#include <cstdint>
#include <string>

namespace vantrel::pack {

// Writes the secret key to `path` (the base64 of its 64 bytes, readable by
// its owner only) and the public key to `path`.pub (the base64 of its 32
// bytes, the text vtl.ini's UpdatePublicKey takes), which it returns.
// Refuses to overwrite either.
std::string MakeUpdateKeys(const std::string& path);

// The base64 of the raw 64-byte Ed25519 signature of `bytes`.
std::string SignUpdate(const std::string& bytes, const std::string& secretKeyPath);

struct ReleaseJob {
  std::string keyPath;      // the secret key file
  std::string programPath;  // the packed program as users get it
  std::string baseUrl;      // where DIR's files will be served, e.g. https://example.com/app/
  std::string outDir;
  std::string notes;
};

struct ReleaseResult {
  std::string manifestPath;
  std::string version;
  uint64_t programSize = 0;
  uint64_t packageSize = 0;  // 0: no package-only update (the program is signed)
};

ReleaseResult WriteRelease(const ReleaseJob& job);

}  // namespace vantrel::pack
