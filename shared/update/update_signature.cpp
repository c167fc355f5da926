/*
 * Computes SHA-256 digests and checks Ed25519 detached signatures with libsodium, initializing it
 * before each use. VerifyUpdateFile runs its checks in order (size, then hash, then signature) and
 * refuses at the first that fails.
 */
#include "shared/update/update_signature.h"

#include <sodium.h>

#include <cstdio>

#include "shared/base/base64.h"
#include "shared/config/update_config.h"

namespace vantrel {

namespace {
void RequireSodium() {
  // sodium_init may be called repeatedly; only a negative result means failure.
  if (sodium_init() < 0) throw EVantrelError("The signing library (libsodium) cannot start");
}
}  // namespace

std::string Sha256Hex(const std::string& bytes) {
  RequireSodium();
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string hex;
  char digit[3];
  for (const unsigned char b : hash) {
    // Each byte becomes two lower-case hex digits, so the 32-byte hash gives 64 characters that
    // compare directly with the manifest's sha256.
    std::snprintf(digit, sizeof digit, "%02x", b);
    hex += digit;
  }
  return hex;
}

bool UpdateSignatureHolds(const std::string& bytes, const std::string& signature, const std::string& publicKey) {
  RequireSodium();
  // This compile-time check ties the manifest's signature and key lengths to libsodium's sizes.
  static_assert(crypto_sign_BYTES == kUpdateSignatureBytes && crypto_sign_PUBLICKEYBYTES == kUpdatePublicKeyBytes);
  const auto rawSignature = Base64Decode(signature);
  const auto rawKey = Base64Decode(publicKey);
  // Malformed base64 or a wrong length returns false rather than throwing.
  if (!rawSignature || rawSignature->size() != crypto_sign_BYTES || !rawKey ||
      rawKey->size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  // crypto_sign_verify_detached returns 0 only for a valid signature.
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(rawSignature->data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                     reinterpret_cast<const unsigned char*>(rawKey->data())) == 0;
}

void VerifyUpdateFile(const std::string& bytes, const TUpdateFile& declared, const std::string& publicKey) {
  if (bytes.size() != declared.size)
    throw EUpdateRefused("The update holds " + std::to_string(bytes.size()) + " bytes where its manifest declares " +
                         std::to_string(declared.size));
  // The size check runs first, so a wrongly sized file is refused before it is hashed.
  if (Sha256Hex(bytes) != declared.sha256) throw EUpdateRefused("The update's SHA-256 differs from its manifest's");
  if (!UpdateSignatureHolds(bytes, declared.signature, publicKey))
    throw EUpdateRefused(
        "The update's signature does not verify with this application's UpdatePublicKey: it was not signed with "
        "the key the application trusts");
}

}  // namespace vantrel
