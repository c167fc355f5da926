#pragma once
// Where an error ends that a boundary must not let through (a COM callback,
// a window procedure, a queued procedure): it is never silent. Each is
// reported with the place and the message to the debugger's output (stderr
// off Windows) and, when VANTREL_ERROR_LOG names a file, appended there as
// one line.
#include <exception>
#include <string>

namespace vantrel {

// Call inside a catch block: reports the exception being handled.
void ReportSwallowedError(const char* where) noexcept;

// The line reported for an exception: "<where>: <message>".
std::string SwallowedErrorLine(const char* where, const std::exception_ptr& error);

// Writes one line to the debugger (or stderr) and the log file, if any.
void WriteErrorReport(const std::string& line) noexcept;

}  // namespace vantrel
