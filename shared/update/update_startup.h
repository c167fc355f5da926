#pragma once
// What a program does with an update under way when it starts, before
// anything else is shown: the prepared new program is started in its place,
// a new program takes the program's file over once the old one ended, a
// new one that never showed its first page gives the place back to the
// old one. At every step the program's file is the old or the new program
// whole: it only ever changes by one rename of a complete, verified file.
#include <string>
#include <vector>

#include "shared/update/update_system.h"

namespace vantrel {

// Two moments of a start: before anything can fail or be shown (a new
// program takes over, an old one takes its place back, a new one's starts
// are counted), and once this process is the app's only instance (an update
// prepared for the next start is started: never while another instance
// still runs the program).
enum class TUpdateStartPhase { Early, SoleInstance };

struct TUpdateStart {
  TUpdateStartPhase phase = TUpdateStartPhase::Early;
  std::string journalPath;
  std::string ownPath;         // this process's program file
  std::string runningVersion;  // the app version this program carries
  std::vector<std::string> args;
};

enum class TUpdateStartAction {
  Continue,  // start as usual
  Exit,      // another program was started in this one's place: end now
};

TUpdateStartAction RunUpdateStartup(IUpdateSystem& system, const TUpdateStart& start);

// The new program showed its first page: the update is done and the old
// program's copy goes.
void ConfirmUpdateStarted(IUpdateSystem& system, const std::string& journalPath);

// How long a new program waits for the old one to end, and then for the
// system to let go of the old program's file.
inline constexpr std::chrono::seconds kHandOverWait{30};

}  // namespace vantrel
