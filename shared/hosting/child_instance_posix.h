#pragma once
// New windows of the app's pages open as child instances of the program.
// A child proves that a running instance started it with a one-time secret
// the parent hands over privately (in the child's environment, never on its
// command line): the parent makes a file named by the secret in the user's
// private folder, and the child uses it up by removing it. Arguments alone
// prove nothing.
#include <sys/types.h>

#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel::posix {

// The parent's side: one proof for one child, valid while it lives.
class ChildInstanceProof {
 public:
  ChildInstanceProof();
  ~ChildInstanceProof();
  ChildInstanceProof(const ChildInstanceProof&) = delete;
  ChildInstanceProof& operator=(const ChildInstanceProof&) = delete;
  const std::string& Secret() const { return secret_; }

 private:
  std::string secret_;
  std::string file_;
};

// Starts the program at `exePath` with `args`, handing it `proof`. Returns
// the child's process id; throws EVantrelError when it could not be started.
pid_t StartChildInstance(const ustring& exePath, const std::vector<ustring>& args, const ChildInstanceProof& proof);

// The child's side: takes the proof out of this process's environment (so
// no grandchild inherits it) and uses it up. True when a running instance
// made it and no one used it before.
bool TakeChildInstanceProof();

}  // namespace vantrel::posix
