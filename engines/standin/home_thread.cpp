#include "engines/standin/home_thread.h"

#include "engines/standin/json_text.h"
#include "engines/standin/session.h"
#include "engines/standin/system.h"

namespace vantrel::standin {

std::shared_ptr<HomeThread> HomeThread::OnThisThread(std::shared_ptr<Session> session) {
  std::shared_ptr<HomeThread> home(new HomeThread(std::move(session)));
  home->scheduler_ = MakeScheduler(*home);
  home->session_->AddHome(home);
  return home;
}

HomeThread::HomeThread(std::shared_ptr<Session> session)
    : session_(std::move(session)), thread_(std::this_thread::get_id()) {}

HomeThread::~HomeThread() = default;

HRESULT HomeThread::Check(const char* method) const {
  if (IsCurrent()) return S_OK;
  session_->Violation("wrong-thread", std::string(method) + " called from a thread other than the one that created it");
  return kWrongThread;
}

void HomeThread::Post(std::function<void()> work, unsigned delayMs) {
  if (work) scheduler_->Post(std::move(work), delayMs);
}

void HomeThread::Run(std::function<void()>& work) {
  if (depth_ > 0) {
    // Only a message loop inside the host's call can bring us here.
    if (!loopReported_) {
      loopReported_ = true;
      session_->Violation("message-loop-in-handler", "the host ran a message loop (modal UI) inside " + handler_ +
                                                         "; WebView2 delivers nothing meanwhile");
    }
    if (work) deferred_.push_back(std::move(work));
    return;
  }
  if (work) work();
}

void HomeThread::Dispatch(const char* what, const std::function<void()>& call) {
  const bool outermost = depth_ == 0;
  if (outermost) {
    handler_ = what;
    loopReported_ = false;
    // The empty post reaches Run only if something pumps messages before the call returns, so it
    // alone is enough to trigger the report.
    scheduler_->Post({}, 0);  // the probe
  }
  ++depth_;
  try {
    call();
  } catch (...) {
    session_->Violation("exception-from-handler", std::string("an exception left ") + what);
  }
  --depth_;
  if (!outermost) return;
  handler_.clear();
  // What arrived meanwhile, in the order it came.
  while (depth_ == 0 && !deferred_.empty()) {
    std::function<void()> work = std::move(deferred_.front());
    deferred_.pop_front();
    work();
  }
}

void HomeThread::ReadOnWorker(std::function<void()> read, std::function<void()> done) {
  // Only a weak reference crosses to the worker, so if the home is destroyed meanwhile, done is
  // simply dropped.
  std::weak_ptr<HomeThread> self = weak_from_this();
  RunOnNewThread(std::move(read), [self, done = std::move(done)] {
    if (auto home = self.lock()) home->Post(done);
  });
}

}  // namespace vantrel::standin
