#pragma once
// A second launch of a running application hands its arguments and working
// folder over a named pipe of that application that only the same user can
// open (its access list names the user alone); the running instance passes
// them to its page as data. The first instance owns the pipe's name, and a
// launch hands its arguments only to a server that is this same program.
#include <functional>
#include <memory>
#include <thread>

#include "platform/win32/ui_thread_queue.h"
#include "platform/win32/unique_handle.h"
#include "shared/bridge/second_launch.h"

namespace vantrel {

// Listens while it lives; each launch received is handed to `onLaunch` on
// the thread that made the listener (which must pump messages). A client
// gets kClientDeadlineMs to send its launch: one that stalls is dropped, so
// it cannot hold back the launches after it.
class TLaunchListener {
 public:
  static constexpr DWORD kClientDeadlineMs = 2000;
  // Claims the pipe's name; throws EVantrelError when another program
  // holds it already (it would receive what the app is launched with).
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

// The pipe's name: one per application and user.
ustring LaunchPipeName(const ustring& appId);

// Hands the launch to the running instance, waiting a few seconds for a
// listener that serves another launch.
TLaunchSent SendLaunchToRunningInstance(const ustring& appId, const TLaunch& launch);

}  // namespace vantrel
