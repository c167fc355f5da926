// Natively the stand-in's work waits in a queue until the test pumps it, and
// every thread counts as a single-threaded apartment.
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "engines/standin/home_thread.h"
#include "engines/standin/system.h"

namespace vantrel::standin {

namespace {
// Work waits in a FIFO until Pump. The delay is ignored, so delayed work runs on the next pump.
class QueueScheduler final : public Scheduler {
 public:
  explicit QueueScheduler(HomeThread& home) : home_(home) {}
  void Post(std::function<void()> work, unsigned) override {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(work));
  }
  size_t Pump() override {
    size_t ran = 0;
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // The lock is held only to take one item, so work being run may post more, and that work
        // runs within the same Pump.
        if (queue_.empty()) return ran;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      home_.Run(work);
      ++ran;
    }
  }

 private:
  HomeThread& home_;
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};
}  // namespace

std::unique_ptr<Scheduler> MakeScheduler(HomeThread& home) { return std::make_unique<QueueScheduler>(home); }

HRESULT CallerApartment() { return S_OK; }

// Joined before returning: the caller blocks until both work and then have run on the new thread,
// which is why the lambda can capture the arguments by reference.
void RunOnNewThread(std::function<void()> work, std::function<void()> then) {
  std::thread([&] {
    work();
    then();
  }).join();
}

void AppendLine(const std::string& path, const std::string& line) {
  // The file is opened for each line, in append mode, and created when missing.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << "\n";
}

bool PlayHostWindowStep(const std::string&, const std::string&, HWND) { return false; }

}  // namespace vantrel::standin
