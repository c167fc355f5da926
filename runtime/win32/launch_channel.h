#pragma once
// A second launch of a running application hands its arguments and working
// folder over a named pipe of that application that only the same user can
// open (its access list names the user alone); the running instance passes
// them to its page as data.
#include <functional>
#include <memory>
#include <thread>

#include "platform/win32/ui_thread_queue.h"
#include "platform/win32/unique_handle.h"
#include "shared/bridge/second_launch.h"

namespace vantrel {

// Listens while it lives; each launch received is handed to `onLaunch` on
// the thread that made the listener (which must pump messages).
class TLaunchListener {
 public:
  TLaunchListener(const ustring& appId, std::function<void(const TLaunch&)> onLaunch);
  ~TLaunchListener();
  TLaunchListener(const TLaunchListener&) = delete;
  TLaunchListener& operator=(const TLaunchListener&) = delete;

 private:
  void Listen(win32::UniqueHandle pipe);

  win32::UiThreadQueue FQueue;
  std::function<void(const TLaunch&)> FOnLaunch;
  win32::UniqueHandle FStop;  // set: the listening thread ends
  std::thread FThread;
};

// Hands the launch to the running instance; false when none listens (or
// the launch is larger than a launch may be).
bool SendLaunchToRunningInstance(const ustring& appId, const TLaunch& launch);

}  // namespace vantrel
