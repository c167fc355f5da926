#pragma once
// vtl.ini's updater keys: UpdateUrl, the address of the release manifest
// (https; plain http only on this machine's loopback), and
// UpdatePublicKey, the base64 of the raw 32-byte Ed25519 public key its
// releases are signed with. The updater is off unless both are set.
#include <string>

#include "shared/base/ustring.h"

namespace vantrel {

inline constexpr size_t kUpdatePublicKeyBytes = 32;
inline constexpr size_t kUpdateSignatureBytes = 64;

// What is wrong with the manifest's address; empty when it can be used.
std::string UpdateUrlProblem(ustring_view url);
// What is wrong with the public key's text; empty when it is one.
std::string UpdatePublicKeyProblem(ustring_view key);

}  // namespace vantrel
