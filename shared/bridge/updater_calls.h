#pragma once
// vtl.updater.*: the updater's calls as the page makes them. A check or an
// installation runs on a worker thread of its own, one at a time, so the
// window stays alive while it downloads; its answer, and the download's
// progress (vtl.events.onUpdateProgress), come back on the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/bridge/bridge_functions.h"
#include "shared/update/update_system.h"
#include "shared/update/updater.h"

namespace vantrel {

struct TUpdaterCallsSetup {
  IUpdateSystem* system = nullptr;
  TUpdaterSetup updater;
  std::vector<std::string> restartArgs;  // what the new program is started with
  // Runs work on the UI thread later; callable from any thread.
  std::function<void(std::function<void()>)> runOnUiThread;
  // On the UI thread: hands JSON to the page as an event, and ends the
  // program (its window closes without asking the page).
  std::function<void(const std::string& json)> postEvent;
  std::function<void()> endProgram;
};

class TUpdaterCalls {
 public:
  explicit TUpdaterCalls(TUpdaterCallsSetup setup)
      : setup_(std::move(setup)), updater_(*setup_.system, setup_.updater) {}
  // Waits for a download under way to stop.
  ~TUpdaterCalls();
  TUpdaterCalls(const TUpdaterCalls&) = delete;
  TUpdaterCalls& operator=(const TUpdaterCalls&) = delete;

  // The answer: JSON of the result, or a JSON text of why it failed.
  using TReply = std::function<void(bool success, const std::string& json)>;
  // On the UI thread; `reply` is called there, now or later.
  void Run(TBridgeFunction function, TReply reply);

 private:
  // Runs `work` on the worker; its result goes to `then` on the UI thread,
  // a failure to `reply`. The next operation may start once that ran.
  void OnWorker(std::function<std::string(TUpdater&)> work, std::function<void(const std::string&)> then, TReply reply);
  void Progress(uint64_t received, uint64_t total);

  TUpdaterCallsSetup setup_;
  // One for the process: what it learns once (the runtime's hash) is kept.
  // The worker and the UI thread use it in turn, never at once.
  TUpdater updater_;
  std::thread worker_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopping_{false};
  uint64_t lastReported_ = 0;  // worker thread only
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
