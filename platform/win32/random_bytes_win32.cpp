/*
 * Fills `count` bytes from the system-preferred random generator and returns them as lowercase
 * hex, two characters per byte.
 */
#include "platform/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "shared/base/errors.h"

namespace vantrel {

std::string RandomHex(size_t count) {
  std::vector<unsigned char> bytes(count);
  if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw EVantrelError("The system gave no random bytes");
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // The high nibble comes first: byte 0xA7 becomes "a7".
  for (const unsigned char byte : bytes) text += {kHex[byte >> 4], kHex[byte & 15]};
  return text;
}

}  // namespace vantrel
