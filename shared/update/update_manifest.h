#pragma once
// The release manifest an app checks for updates (latest.json, as
// `vantrel-pack release` writes it), read as untrusted input: its size is
// bounded, every field is checked for its form, and what does not hold is
// refused with a text the page can show.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/base/errors.h"

namespace vantrel {

// An update refused: the text says why; the running program is untouched.
class EUpdateRefused : public EVantrelError {
 public:
  using EVantrelError::EVantrelError;
};

// The most a manifest may hold.
inline constexpr size_t kMaxUpdateManifestBytes = 1u << 20;

struct TUpdateFile {
  std::string url;            // https (http on this machine's loopback only)
  uint64_t size = 0;          // bytes
  std::string sha256;         // 64 lower-case hex digits
  std::string signature;      // base64 of the 64-byte Ed25519 signature over the file's bytes
  std::string runtimeSha256;  // the package alone: the runtime it fits; empty for a whole program
};

struct TUpdateManifest {
  std::string appId;
  std::string version;
  std::string notes;
  std::string date;
  TUpdateFile program;
  std::optional<TUpdateFile> package;  // absent for programs replaced whole (signed ones)
};

// Throws EUpdateRefused for a manifest that is too large, not JSON, or
// lacks or misforms a field.
TUpdateManifest ParseUpdateManifest(std::string_view json);

}  // namespace vantrel
