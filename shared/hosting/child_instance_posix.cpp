/*
 * Carries a one-time proof from a parent process to a child it spawns on POSIX. The parent's
 * ChildInstanceProof creates an empty file in the private runtime folder, named after a random hex
 * secret, and removes it on destruction. StartChildInstance passes the secret in the child's
 * environment. In the child, TakeChildInstanceProof reads and clears the variable and succeeds
 * only if it can unlink that file, so the proof object must outlive the child's check, and each
 * proof works once.
 */
#include "shared/hosting/child_instance_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/private_folder.h"
#include "platform/posix/unique_fd.h"
#include "platform/random_bytes.h"
#include "shared/base/errors.h"

extern char** environ;

namespace vantrel::posix {

namespace {
constexpr char kProofVariable[] = "VANTREL_CHILD_PROOF";
constexpr size_t kSecretBytes = 16;

std::string ProofFile(const std::string& secret) { return PrivateRuntimeFolder() + "/vantrel-child-" + secret; }

bool IsSecret(const std::string& text) {
  if (text.size() != kSecretBytes * 2) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

ChildInstanceProof::ChildInstanceProof() : secret_(RandomHex(kSecretBytes)), file_(ProofFile(secret_)) {
  // O_EXCL and O_NOFOLLOW make creation fail if any file or link already has that name, so the
  // file exists only because this object made it.
  UniqueFd made(open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!made) throw EVantrelError("The proof for a new window cannot be made");
}

ChildInstanceProof::~ChildInstanceProof() { unlink(file_.c_str()); }

pid_t StartChildInstance(const ustring& exePath, const std::vector<ustring>& args, const ChildInstanceProof& proof) {
  std::vector<std::string> texts{Utf16ToUtf8(exePath)};
  for (const ustring& arg : args) texts.push_back(Utf16ToUtf8(arg));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // This process's environment, with the proof instead of any inherited one.
  std::vector<std::string> variables;
  const std::string prefix = std::string(kProofVariable) + "=";
  // Any inherited proof variable is dropped, so the child sees exactly one: this proof's.
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) variables.emplace_back(*entry);
  variables.push_back(prefix + proof.Secret());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawn(&child, texts[0].c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (failed != 0) throw EVantrelError("The window's program cannot be started: " + std::string(std::strerror(failed)));
  return child;
}

bool TakeChildInstanceProof() {
  const char* given = std::getenv(kProofVariable);
  const std::string secret = given ? given : "";
  unsetenv(kProofVariable);
  // Requiring exactly 32 lowercase hex digits keeps the variable's text from naming any other path
  // in the folder.
  if (!IsSecret(secret)) return false;
  try {
    return unlink(ProofFile(secret).c_str()) == 0;
  } catch (const EVantrelError&) {
    return false;
  }
}

}  // namespace vantrel::posix
