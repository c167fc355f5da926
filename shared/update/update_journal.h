#pragma once
// The updater's record in the app's data folder: where an update stands
// between the program that fetched it and the one that takes its place,
// across processes and restarts. A program that finds it at start knows
// whether to hand over, take over, roll back or go on (update_startup).
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

enum class TUpdateState {
  None,        // no update under way, nothing to report
  Pending,     // verified and built beside the program; applied at the next start
  HandOff,     // the old program started the new one, which takes the program's place once the old ended
  Trial,       // the new program is in place; it has not yet shown its first page
  RollBack,    // the new one could not start: the kept old one takes the place back
  Done,        // the new program showed its first page
  RolledBack,  // the old program is back
  Failed,      // the update did not take effect; the program stayed as it was
};

struct TUpdateJournal {
  TUpdateState state = TUpdateState::None;
  std::string version;          // the update's
  std::string fromVersion;      // the program's before it
  std::string program;          // the program's file (UTF-8)
  std::string candidate;        // the new program built beside it
  std::string backup;           // the old program kept until the new one showed its first page
  std::string candidateSha256;  // of the candidate as built
  uint32_t waitPid = 0;         // the process that must end before the file is replaced
  bool started = false;         // Trial: the new program started once already
  std::string reason;           // RolledBack, Failed: why
};

const char* UpdateStateName(TUpdateState state);

// Nothing for a record that cannot be read (a torn or foreign file counts
// as no update under way).
std::optional<TUpdateJournal> ParseUpdateJournal(const std::string& json);
std::string FormatUpdateJournal(const TUpdateJournal& journal);

// What vtl.updater.lastResult() answers: {"status": "none" | "pending" |
// "updated" | "rolledBack" | "failed", "version", "previousVersion",
// "reason"} (the fields that apply).
std::string LastUpdateResultJson(const TUpdateJournal& journal);

}  // namespace vantrel
