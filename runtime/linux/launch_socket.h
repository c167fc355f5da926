#pragma once
// A second launch of a running application hands its arguments and working
// folder over a UNIX socket of that application in the user's private
// folder; the running instance passes them to its page as data. The first
// instance owns the socket's name, and a launch hands its arguments only to
// a server that is this same program, run by this same user.
#include <functional>
#include <string>
#include <thread>

#include "platform/posix/unique_fd.h"
#include "shared/bridge/second_launch.h"

namespace vantrel {

// Listens while it lives; each launch received is handed to `onLaunch`
// through `post` (which runs it on the UI thread). A client gets
// kClientDeadlineMs to send its launch: one that stalls is dropped, so it
// cannot hold back the launches after it.
class TLaunchListener {
 public:
  static constexpr int kClientDeadlineMs = 2000;
  using TPost = std::function<void(std::function<void()>)>;
  // Claims the socket's name; throws EVantrelError when another program
  // listens there already (it would receive what the app is launched with).
  TLaunchListener(const ustring& appId, std::function<void(const TLaunch&)> onLaunch, TPost post);
  ~TLaunchListener();
  TLaunchListener(const TLaunchListener&) = delete;
  TLaunchListener& operator=(const TLaunchListener&) = delete;

 private:
  void Listen();
  void Serve(int client);

  std::function<void(const TLaunch&)> onLaunch_;
  TPost post_;
  std::string path_;
  posix::UniqueFd socket_;
  posix::UniqueFd stopRead_, stopWrite_;  // a byte written: the thread ends
  std::thread thread_;
};

// The socket's path: one per application and user.
std::string LaunchSocketPath(const ustring& appId);

// Hands the launch to the running instance, waiting a few seconds for one
// that is still starting or serves another launch.
TLaunchSent SendLaunchToRunningInstance(const ustring& appId, const TLaunch& launch);

}  // namespace vantrel
