#pragma once
// Writing a whole file so that readers and kills only ever see the old
// content or the new one: the bytes go to a temporary file in the same
// folder, flushed to the disk, which then takes the target's name in one
// rename.
#include <windows.h>

#include <cstddef>
#include <functional>

#include "platform/win32/handle_paths.h"
#include "shared/base/ustring.h"

namespace vantrel::win32 {

enum class AtomicWriteStep {
  Done,
  Create,   // the temporary file could not be made, or the target cannot be replaced at all
  Write,    // writing the bytes failed (a full disk)
  Replace,  // the finished file could not take the target's place
  Refused,  // the file would have landed where `allowed` does not allow
};

struct AtomicWriteResult {
  AtomicWriteStep failedStep = AtomicWriteStep::Done;
  DWORD error = ERROR_SUCCESS;  // the system's code for the failure
};

// Writes a block of the new content; false when it failed (the system's
// code set, as GetLastError gives it).
using AtomicBlockWriter = std::function<bool(const void* data, size_t size)>;

struct AtomicWriteOptions {
  // When given, judges where the file really is: the temporary file once
  // made and the file once renamed (links and swapped folders resolved);
  // a file it refuses is deleted again.
  PathAllowed allowed;
  // False: an existing target is kept and the write fails with
  // ERROR_ALREADY_EXISTS.
  bool replaceExisting = true;
};

// Creates `path` or replaces it with the blocks `produce` hands to `write`
// (false from `produce`: it could not give them all, the system's code set).
// Bytes that arrive over time (a request's body) never need to be held
// whole. An existing file keeps its attributes and creation time. On any
// failure the target is as it was and the temporary file is gone;
// temporary files that a killed writer left in the folder are removed.
AtomicWriteResult WriteFileAtomically(const ustring& path,
                                      const std::function<bool(const AtomicBlockWriter& write)>& produce,
                                      const AtomicWriteOptions& options = {});
AtomicWriteResult WriteFileAtomically(const ustring& path, const void* data, size_t size,
                                      const AtomicWriteOptions& options = {});

}  // namespace vantrel::win32
