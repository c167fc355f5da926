#pragma once
// Bytes from the system's cryptographic random source, for secrets such as
// one-time addresses.
#include <string>

namespace vantrel {

// `count` random bytes written as 2 * count lower-case hex digits; throws
// EVantrelError when the system gives none.
std::string RandomHex(size_t count);

}  // namespace vantrel
