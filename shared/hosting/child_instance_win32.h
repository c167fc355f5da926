#pragma once
// New windows of the app's pages open as child instances of the program.
// A child proves that a running instance started it with a one-time secret
// the parent hands over privately (in the child's environment, never on its
// command line): the parent holds a named event whose name holds the
// secret, and the child uses it up. Arguments alone prove nothing.
#include <windows.h>

#include "shared/base/ustring.h"
#include "platform/win32/unique_handle.h"

namespace vantrel::win32 {

// The parent's side: one proof for one child, valid while it lives.
class ChildInstanceProof {
 public:
  ChildInstanceProof();
  const ustring& Secret() const { return secret_; }

 private:
  ustring secret_;
  UniqueHandle event_;
};

// Starts the program at `exePath` with `parameters`, handing it `proof`.
// Returns the child's process handle; throws EVantrelError when it could
// not be started.
UniqueHandle StartChildInstance(const ustring& exePath, const ustring& parameters, const ChildInstanceProof& proof);

// The child's side: takes the proof out of this process's environment (so
// no grandchild inherits it) and uses it up. True when a running instance
// made it and no one used it before.
bool TakeChildInstanceProof();

}  // namespace vantrel::win32
