#pragma once
// A folder only this user can enter, for the program's sockets, locks and
// one-time proofs: $XDG_RUNTIME_DIR when the session has one, else a
// folder of this user's own under /tmp (made for it, checked each time).
#include <string>

namespace vantrel::posix {

// Throws EVantrelError when no such folder can be had (a /tmp folder of
// that name that belongs to someone else or is open to others).
std::string PrivateRuntimeFolder();

}  // namespace vantrel::posix
