/*
 * Checkpoint's test hook: when VANTREL_TEST_UPDATE_STOP names this step before its colon, it
 * writes the step to the file after the colon and then sleeps forever.
 */
#include "shared/update/update_system.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace vantrel {

void IUpdateSystem::StopForTestsAt(const char* step) {
  const char* stop = std::getenv("VANTREL_TEST_UPDATE_STOP");
  if (!stop) return;
  const char* colon = std::strchr(stop, ':');
  if (!colon || std::string(stop, colon) != step) return;
  std::ofstream(colon + 1) << step << "\n";
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace vantrel
