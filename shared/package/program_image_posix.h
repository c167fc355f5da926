#pragma once
// The running Linux program's own file, for the package appended to it.
#include <vector>

#include "platform/program_image.h"

namespace vantrel::posix {

class RunningProgramImage : public IProgramImage {
 public:
  ustring ExePath() const override;
  // Throws EVantrelError for a file that is no 64-bit ELF program.
  uint32_t ImageEnd() const override;
  // On the standard error: a program started from a desktop shows its own
  // dialogs for anything the user must read.
  void ShowPlainErrorBox(const ustring& text, const ustring& title) const override;
};

}  // namespace vantrel::posix
