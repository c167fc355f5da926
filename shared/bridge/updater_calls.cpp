/*
 * Serves the page's updater calls. The last result is read at once on the UI thread, while a check
 * or a download runs through OnWorker on one worker thread at a time. busy_ turns away a second
 * call until the first answer has been delivered on the UI thread. alive_ lets queued UI work
 * notice that the object is gone. stopping_, set by the destructor, stops the worker from posting
 * and makes Progress abort the download.
 */
#include "shared/bridge/updater_calls.h"

#include "shared/base/json_quote.h"
#include "shared/update/update_manifest.h"

namespace vantrel {

TUpdaterCalls::~TUpdaterCalls() {
  // Set before the join: Progress then throws into a running download, and the worker skips
  // posting its answer.
  stopping_ = true;
  if (worker_.joinable()) worker_.join();
}

void TUpdaterCalls::Run(TBridgeFunction function, TReply reply) {
  switch (function) {
    case TBridgeFunction::UpdaterLastResult:
      return reply(true, LastUpdateResultJson(LoadJournal(*setup_.system, setup_.updater.journalPath)));
    case TBridgeFunction::UpdaterCheck:
      return OnWorker([](TUpdater& updater) { return UpdateCheckJson(updater.Check()); },
                      [reply](const std::string& json) { reply(true, json); }, reply);
    case TBridgeFunction::UpdaterRestartLater:
    case TBridgeFunction::UpdaterInstall: {
      const bool now = function == TBridgeFunction::UpdaterInstall;
      return OnWorker(
          [this](TUpdater& updater) {
            lastReported_ = 0;
            return updater.Prepare([this](uint64_t received, uint64_t total) { Progress(received, total); });
          },
          [this, reply, now](const std::string& version) {
            const std::string answer = "{\"version\":" + JsonQuoteUtf8(version) + "}";
            // restartLater only reports the prepared version; install also restarts, answering the
            // page before the program ends.
            if (!now) return reply(true, answer);
            try {
              updater_.Restart(setup_.restartArgs);
            } catch (const std::exception& error) {
              return reply(false, JsonQuoteUtf8(error.what()));
            }
            reply(true, answer);
            setup_.endProgram();
          },
          reply);
    }
    default:
      return;
  }
}

void TUpdaterCalls::OnWorker(std::function<std::string(TUpdater&)> work, std::function<void(const std::string&)> then,
                             TReply reply) {
  // exchange sets the flag and returns its old value, so only the first of overlapping calls
  // passes; busy_ is cleared on the UI thread after the answer.
  if (busy_.exchange(true))
    return reply(false, JsonQuoteUtf8("An update check or installation is under way: wait for its answer"));
  if (worker_.joinable()) worker_.join();  // the last one has finished
  const std::weak_ptr<bool> alive = alive_;
  worker_ = std::thread([this, alive, work = std::move(work), then = std::move(then), reply = std::move(reply)] {
    bool ok = true;
    std::string result;
    try {
      result = work(updater_);
    } catch (const std::exception& error) {
      ok = false;
      result = error.what();
    }
    if (stopping_) return;
    setup_.runOnUiThread([this, alive, ok, result, then, reply] {
      if (alive.expired()) return;
      if (ok)
        then(result);
      else
        reply(false, JsonQuoteUtf8(result));
      busy_ = false;
    });
  });
}

void TUpdaterCalls::Progress(uint64_t received, uint64_t total) {
  if (stopping_) throw EUpdateRefused("The program is closing");
  // About a hundred events for a whole download, whatever its size.
  if (received < total && received - lastReported_ < total / 100) return;
  lastReported_ = received;
  const std::string json = "{\"event\":\"updateProgress\",\"received\":" + std::to_string(received) +
                           ",\"total\":" + std::to_string(total) + "}";
  const std::weak_ptr<bool> alive = alive_;
  setup_.runOnUiThread([this, alive, json] {
    if (!alive.expired()) setup_.postEvent(json);
  });
}

}  // namespace vantrel
