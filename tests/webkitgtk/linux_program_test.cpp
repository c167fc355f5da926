// Parts of the Linux program that need a GLib main loop but no page: the
// loopback media server and the launch socket.
#include <gtest/gtest.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "engines/webkitgtk/media_server.h"
#include "platform/posix/unique_fd.h"
#include "runtime/linux/launch_socket.h"
#include "shared/base/memory_stream.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

// Runs the main loop until `work` (on a thread of its own) is done.
template <typename Work>
auto WhileTheLoopRuns(Work work) {
  auto done = std::async(std::launch::async, work);
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    g_main_context_iteration(nullptr, FALSE);
  return done.get();
}

// One HTTP exchange with 127.0.0.1:`port`: what came back, whole.
std::string Exchange(int port, const std::string& request) {
  posix::UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
  if (write(fd.Get(), request.data(), request.size()) != static_cast<ssize_t>(request.size())) return "not sent";
  std::string answer;
  char buffer[65536];
  for (ssize_t got; (got = read(fd.Get(), buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(got));
  return answer;
}

TEST(MediaServer, AnswersTheAppsFilesAtItsTokenOnlyAndStreamsThemWhole) {
  std::string big(3 * 1024 * 1024 + 17, 'm');
  std::vector<ustring> asked;
  TMediaServer server([&](const TEngineRequest& request) -> std::optional<TResourceAnswer> {
    asked.push_back(request.Uri + u" " + request.Method + u" " + request.Header(u"Range"));
    TResourceAnswer answer;
    answer.ContentType = u"video/webm";
    answer.Body = std::make_shared<TMemoryByteSource>(big);
    return answer;
  });
  const std::string base = server.BaseAddress();
  ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
  const int port = std::atoi(base.c_str() + 17);
  const std::string token = base.substr(base.find('/', 17) + 1, 32);
  const auto ask = [&](const std::string& line) {
    return WhileTheLoopRuns(
        [&] { return Exchange(port, line + "\r\nHost: x\r\nConnection: close\r\nRange: bytes=5-\r\n\r\n"); });
  };

  const std::string whole = ask("GET /" + token + "/media/clip.webm?v=2 HTTP/1.1");
  EXPECT_EQ(whole.rfind("HTTP/1.1 200", 0), 0u) << whole.substr(0, 200);
  EXPECT_NE(whole.find("Content-Type: video/webm"), std::string::npos);
  EXPECT_EQ(whole.substr(whole.find("\r\n\r\n") + 4), big);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], u"https://app.localhost/media/clip.webm?v=2 GET bytes=5-");

  EXPECT_EQ(ask("GET /" + std::string(32, '0') + "/media/clip.webm HTTP/1.1").rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(ask("GET /media/clip.webm HTTP/1.1").rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(ask("POST /" + token + "/media/clip.webm HTTP/1.1").rfind("HTTP/1.1 405", 0), 0u);
  EXPECT_EQ(asked.size(), 1u) << "refused requests never reach the host";
  EXPECT_NE(server.PageScript().find("\"" + base + "\""), std::string::npos);
}

class LaunchSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1); }
  test::TempDir folder_;
};

TEST_F(LaunchSocketTest, ALaunchReachesTheListenerAndAStalledClientHoldsBackNone) {
  std::vector<TLaunch> received;
  TLaunchListener listener(
      u"com.example.launch", [&](const TLaunch& launch) { received.push_back(launch); },
      [](std::function<void()> work) { work(); });
  // A client that connects and never sends.
  posix::UniqueFd stalled(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = LaunchSocketPath(u"com.example.launch");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(stalled.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const TLaunchSent sent = SendLaunchToRunningInstance(u"com.example.launch", {{u"a b", u"--x"}, u"/home/ana"});
  EXPECT_EQ(sent, TLaunchSent::Delivered);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<ustring>{u"a b", u"--x"}));
  EXPECT_EQ(received[0].cwd, u"/home/ana");
}

TEST_F(LaunchSocketTest, AnotherProgramsSocketIsNeitherTakenOverNorSentTo) {
  // Another program listens under the app's name.
  const std::string path = LaunchSocketPath(u"com.example.squat");
  posix::UniqueFd squatter(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(squatter.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(squatter.Get(), 4), 0);
  EXPECT_THROW(TLaunchListener(
                   u"com.example.squat", [](const TLaunch&) {}, [](std::function<void()>) {}),
               EVantrelError);
  // This test program is its own peer here, so it stands for "this program":
  // a socket served by a program of another file is refused (see the
  // Linux tests), a left-over one is taken over.
  squatter.Reset();
  TLaunchListener taken(
      u"com.example.squat", [](const TLaunch&) {}, [](std::function<void()>) {});
  SUCCEED();
}

}  // namespace
}  // namespace vantrel
