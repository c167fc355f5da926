#pragma once
// Writing a whole file so that readers and crashes only ever see the old
// content or the new one: the bytes go to a temporary file in the same
// folder, which then replaces the target in one step.
#include <windows.h>

#include <cstddef>
#include <functional>

#include "shared/base/ustring.h"

namespace vantrel::win32 {

enum class AtomicWriteStep {
  Done,
  Create,   // the temporary file could not be made, or the target cannot be replaced at all
  Write,    // writing the bytes failed (a full disk)
  Replace,  // the finished file could not take the target's place
};

struct AtomicWriteResult {
  AtomicWriteStep failedStep = AtomicWriteStep::Done;
  DWORD error = ERROR_SUCCESS;  // the system's code for the failure
};

// Creates `path` or replaces it with exactly `size` bytes. An existing file
// keeps its attributes, owner and creation time. On any failure the target
// is as it was and the temporary file is gone.
AtomicWriteResult WriteFileAtomically(const ustring& path, const void* data, size_t size);

// Writes a block of the new content; false when it failed (the system's
// code set, as GetLastError gives it).
using AtomicBlockWriter = std::function<bool(const void* data, size_t size)>;
// The same with the content given block by block: `produce` calls `write`
// for each block and returns false when it could not give them all (the
// system's code set). Bytes that arrive over time (a request's body) never
// need to be held whole.
AtomicWriteResult WriteFileAtomically(const ustring& path,
                                      const std::function<bool(const AtomicBlockWriter& write)>& produce);

}  // namespace vantrel::win32
