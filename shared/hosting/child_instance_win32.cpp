/*
 * Carries a one-time proof from a parent process to a child it starts on Windows. The parent's
 * ChildInstanceProof creates an unsignalled manual-reset named event whose name holds a random hex
 * secret. StartChildInstance sets the secret as an environment variable only around
 * CreateProcessW. The child's TakeChildInstanceProof reads and clears the variable, opens the
 * event and signals it, so a second taker finds it signalled and fails. The event lasts only while
 * the parent's proof object holds it.
 */
#include "shared/hosting/child_instance_win32.h"

#include <vector>

#include "shared/base/errors.h"
#include "platform/random_bytes.h"
#include "platform/win32/win_text.h"
#include "shared/base/command_line.h"

namespace vantrel::win32 {

namespace {
constexpr wchar_t kProofVariable[] = L"VANTREL_CHILD_INSTANCE_PROOF";
constexpr size_t kSecretBytes = 16;

ustring EventName(const ustring& secret) { return u"Local\\Vantrel.ChildInstance." + secret; }

bool IsSecretText(const ustring& text) {
  if (text.size() != kSecretBytes * 2) return false;
  for (char16_t c : text) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}
}  // namespace

ChildInstanceProof::ChildInstanceProof() {
  try {
    secret_ = Utf8ToUtf16(RandomHex(kSecretBytes));
  } catch (const EVantrelError&) {
    throw EVantrelError("No random numbers for a new window's proof");
  }
  // Not signalled: unused. The child signals it when it takes the proof.
  event_ = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, W(EventName(secret_))));
  // ERROR_ALREADY_EXISTS means the event was opened rather than created, so this object is not its
  // only maker; that counts as failure.
  if (!event_ || GetLastError() == ERROR_ALREADY_EXISTS) throw EVantrelError("A new window's proof could not be made");
}

UniqueHandle StartChildInstance(const ustring& exePath, const ustring& parameters, const ChildInstanceProof& proof) {
  ustring commandLine = QuoteCommandLineArgument(exePath) + u" " + parameters;
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The child inherits this process's environment: the proof is in it only
  // for the moment of the start.
  SetEnvironmentVariableW(kProofVariable, W(proof.Secret()));
  const BOOL started =
      CreateProcessW(W(exePath), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  // The error is read before SetEnvironmentVariableW, which could overwrite it.
  const DWORD error = GetLastError();
  SetEnvironmentVariableW(kProofVariable, nullptr);
  if (!started) throw EVantrelError("A new window could not be opened. " + SystemErrorMessage(error));
  // The thread handle is closed on return; only the process handle goes to the caller.
  const UniqueHandle thread(process.hThread);
  return UniqueHandle(process.hProcess);
}

bool TakeChildInstanceProof() {
  wchar_t buffer[64] = {};
  const DWORD length = GetEnvironmentVariableW(kProofVariable, buffer, 64);
  SetEnvironmentVariableW(kProofVariable, nullptr);
  // A length of 64 or more means the value did not fit (the call then returns the size needed), so
  // it is refused.
  if (length == 0 || length >= 64) return false;
  const ustring secret = FromW(buffer);
  if (!IsSecretText(secret)) return false;
  const UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, W(EventName(secret))));
  if (!event) return false;
  // Signalled: someone used it already.
  if (WaitForSingleObject(event.Get(), 0) != WAIT_TIMEOUT) return false;
  SetEvent(event.Get());
  return true;
}

}  // namespace vantrel::win32
