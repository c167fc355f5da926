#pragma once
// The checks a downloaded update passes before a byte of it is trusted:
// its size and SHA-256 as the manifest declares them, and an Ed25519
// signature (libsodium) by the key the running program carries.
#include <string>

#include "shared/update/update_manifest.h"

namespace vantrel {

std::string Sha256Hex(const std::string& bytes);

// Whether `signature` (base64) signs `bytes` for `publicKey` (base64).
bool UpdateSignatureHolds(const std::string& bytes, const std::string& signature, const std::string& publicKey);

// Throws EUpdateRefused unless `bytes` are the declared file, signed with
// `publicKey`.
void VerifyUpdateFile(const std::string& bytes, const TUpdateFile& declared, const std::string& publicKey);

}  // namespace vantrel
