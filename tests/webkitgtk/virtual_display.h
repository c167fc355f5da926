#pragma once
// A display for tests of the real engine: the one in DISPLAY when set,
// else an Xvfb of the test's own, ended (by its process id) when the test
// ends.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace vantrel::test {

class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (const char* given = std::getenv("DISPLAY"); given && *given && !std::getenv("VANTREL_OWN_DISPLAY")) return;
    for (int number = 140; number < 200 && server_ <= 0; ++number) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
      const std::string name = ":" + std::to_string(number);
      server_ = fork();
      if (server_ == 0) {
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      // Ready when its socket is there (or gone when it could not start).
      for (int waited = 0; waited < 200 && access(socket.c_str(), F_OK) != 0; ++waited) {
        if (waitpid(server_, nullptr, WNOHANG) == server_) {
          server_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (server_ > 0) setenv("DISPLAY", name.c_str(), 1);
    }
  }
  ~VirtualDisplay() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

 private:
  pid_t server_ = -1;
};

}  // namespace vantrel::test
