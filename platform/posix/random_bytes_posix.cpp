/*
 * Reads count bytes from /dev/urandom and writes each as two lower-case hex digits, high nibble
 * first.
 */
#include "platform/random_bytes.h"

#include <fstream>
#include <vector>

#include "shared/base/errors.h"

namespace vantrel {

std::string RandomHex(size_t count) {
  std::vector<char> bytes(count);
  std::ifstream random("/dev/urandom", std::ios::binary);
  // A short read leaves the stream failed, so the call throws rather than return fewer digits.
  if (!random.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw EVantrelError("The system gave no random bytes");
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // e.g. byte 0xA7 gives "a7".
    text += {kHex[byte >> 4], kHex[byte & 15]};
  }
  return text;
}

}  // namespace vantrel
