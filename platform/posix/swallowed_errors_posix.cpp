/*
 * Writes each report to stderr with a "vantrel: " prefix and, when VANTREL_ERROR_LOG names a file,
 * appends the bare line there.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/swallowed_errors.h"

namespace vantrel {

void WriteErrorReport(const std::string& line) noexcept {
  std::fprintf(stderr, "vantrel: %s\n", line.c_str());
  const char* log = std::getenv("VANTREL_ERROR_LOG");
  if (!log || !*log) return;
  // A log file that cannot be opened is skipped; the line has already gone to stderr.
  if (std::FILE* file = std::fopen(log, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

}  // namespace vantrel
