/*
 * Builds the report line for the exception being handled and passes it to the platform's
 * WriteErrorReport.
 */
#include "platform/swallowed_errors.h"

namespace vantrel {

std::string SwallowedErrorLine(const char* where, const std::exception_ptr& error) {
  std::string message = "an exception that is not a std::exception";
  try {
    // Rethrows only to learn the type; a null error, or one that is not a std::exception, keeps
    // the default message.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    message = thrown.what();
  } catch (...) {
  }
  // e.g. "a WebView2 callback: boom"; a null where prints "?".
  return std::string(where ? where : "?") + ": " + message;
}

void ReportSwallowedError(const char* where) noexcept {
  try {
    // Called inside a catch block, so std::current_exception is the exception being handled.
    WriteErrorReport(SwallowedErrorLine(where, std::current_exception()));
  } catch (...) {
    // Reporting must never throw out of a boundary.
  }
}

}  // namespace vantrel
