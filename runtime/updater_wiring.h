#pragma once
// The updater in a running program, alike on both systems: what start-up
// does with an update under way, and the page's vtl.updater calls, from
// vtl.ini's UpdateUrl and UpdatePublicKey and the app version the package
// carries.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/startup_values.h"
#include "shared/bridge/updater_calls.h"
#include "shared/update/update_startup.h"

namespace vantrel {

// The updater's record in the app's data folder.
std::string UpdateJournalPath(const TStartupValues& values);

// Exit: another program was started in this one's place and this process
// ends now.
TUpdateStartAction RunUpdateStart(TUpdateStartPhase phase, IUpdateSystem& system, const TStartupValues& values,
                                  const ustring& ownPath, const std::vector<ustring>& args);

struct TUpdaterWiring {
  IUpdateSystem* system = nullptr;
  std::vector<ustring> args;
  std::function<void(std::function<void()>)> runOnUiThread;
  std::function<void(const std::string& json)> postEvent;
  std::function<void()> endProgram;
};

// The page's calls, or nothing with the reason they are off (`offReason`).
std::unique_ptr<TUpdaterCalls> MakeUpdaterCalls(const TStartupValues& values, TUpdaterWiring wiring,
                                                std::string& offReason);

}  // namespace vantrel
