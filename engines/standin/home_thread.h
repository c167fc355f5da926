#pragma once
// The thread a stand-in environment and everything made from it belong to,
// as WebView2's objects belong to the UI thread that created them: calls
// from another thread are refused, completions and events arrive through
// this thread's message queue, and nothing of the stand-in runs while one of
// the host's handlers is running.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/win_types.h"

namespace vantrel::standin {

class Session;

// HRESULTs of WebView2's contract.
inline constexpr HRESULT kWrongThread = static_cast<HRESULT>(0x8001010Eu);        // RPC_E_WRONG_THREAD
inline constexpr HRESULT kComNotInitialized = static_cast<HRESULT>(0x800401F0u);  // CO_E_NOTINITIALIZED
inline constexpr HRESULT kChangedMode = static_cast<HRESULT>(0x80010106u);        // RPC_E_CHANGED_MODE
inline constexpr HRESULT kInvalidState = static_cast<HRESULT>(0x8007139Fu);  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)

// Delivers work on the home thread (a hidden window's queue on Windows, a
// queue the test pumps natively).
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // From any thread. Empty work is a probe: it only shows whether a message
  // loop ran inside a handler.
  virtual void Post(std::function<void()> work, unsigned delayMs) = 0;
  // Natively: runs what is queued; on Windows the message loop does.
  virtual size_t Pump() = 0;
};

class HomeThread : public std::enable_shared_from_this<HomeThread> {
 public:
  // The calling thread becomes the home (it must pump messages).
  static std::shared_ptr<HomeThread> OnThisThread(std::shared_ptr<Session> session);
  ~HomeThread();

  Session& session() const { return *session_; }
  const std::shared_ptr<Session>& sessionPtr() const { return session_; }
  bool IsCurrent() const { return std::this_thread::get_id() == thread_; }
  // S_OK on the home thread; elsewhere RPC_E_WRONG_THREAD, recorded as a violation.
  HRESULT Check(const char* method) const;

  // Runs `work` on the home thread after `delayMs`, in the order posted.
  void Post(std::function<void()> work, unsigned delayMs = 0);
  // Calls into the host (a handler or a completion). Work of the stand-in
  // that arrives meanwhile waits until the call returns; its arrival shows
  // that the host ran a message loop inside the call, which is a violation.
  void Dispatch(const char* what, const std::function<void()>& call);
  bool InHandler() const { return depth_ > 0; }
  // `read` on another thread (as WebView2 reads a response's body), then
  // `done` on the home thread.
  void ReadOnWorker(std::function<void()> read, std::function<void()> done);
  size_t Pump() { return scheduler_->Pump(); }

  // Called by the scheduler on the home thread.
  void Run(std::function<void()>& work);

 private:
  explicit HomeThread(std::shared_ptr<Session> session);

  std::shared_ptr<Session> session_;
  std::thread::id thread_;
  std::unique_ptr<Scheduler> scheduler_;
  int depth_ = 0;
  std::string handler_;
  bool loopReported_ = false;
  std::deque<std::function<void()>> deferred_;
};

}  // namespace vantrel::standin
