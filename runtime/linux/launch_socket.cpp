/*
 * The first instance binds a UNIX stream socket in the private runtime folder, and a background
 * thread accepts its clients one by one. For each client, it reads the encoded launch up to
 * end-of-stream and posts it to the UI thread. A later launch connects, checks that the peer is
 * the same user and executable, writes its launch, half-closes, and then waits for the listener to
 * close so delivery is confirmed. A byte written to a pipe by the destructor wakes the thread's
 * poll so the thread ends.
 */
#include "runtime/linux/launch_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/posix/private_folder.h"
#include "shared/base/errors.h"

namespace vantrel {

using posix::UniqueFd;

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kSenderPatience = std::chrono::seconds(5);

// A stable short name for an identifier too long for a socket's path.
std::string Fingerprint(const std::string& text) {
  // Each byte is folded in by xor and then a wrapping 64-bit multiply. The result is printed as 16
  // zero-padded hex digits, so the name's length never depends on the identifier's.
  uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero is copied too. LaunchSocketPath keeps every path shorter than sun_path,
  // so the path and its zero fit.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

UniqueFd NewSocket() {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw EVantrelError("A socket cannot be made: " + std::string(std::strerror(errno)));
  return fd;
}

bool Connect(int fd, const std::string& path) {
  const sockaddr_un address = AddressOf(path);
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, which makes poll return at once; a negative value would make it
  // wait forever.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until the peer ends its side, at most `limit` bytes, within the deadline.
bool ReadAll(int fd, std::string& into, size_t limit, Clock::time_point deadline) {
  char buffer[8192];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // A timeout and a poll error both end the read as a failure.
    if (poll(&wait, 1, MillisecondsUntil(deadline)) <= 0) return false;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    into.append(buffer, static_cast<size_t>(got));
    // With a limit of 0, any byte fails, so the sender succeeds only when the listener closes
    // without answering.
    if (into.size() > limit) return false;
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, which would end
    // the process.
    const ssize_t put = send(fd, data, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Whether the peer of a connected socket runs this same program file as this user.
bool PeerIsThisProgram(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) return false;
  struct stat own {
  }, theirs{};
  const std::string theirExe = "/proc/" + std::to_string(peer.pid) + "/exe";
  // Equal device and inode mean both processes run the same file. The stat fails, and so the check
  // fails, when the peer's /proc entry cannot be read.
  return stat("/proc/self/exe", &own) == 0 && stat(theirExe.c_str(), &theirs) == 0 && own.st_dev == theirs.st_dev &&
         own.st_ino == theirs.st_ino;
}
}  // namespace

std::string LaunchSocketPath(const ustring& appId) {
  const std::string folder = posix::PrivateRuntimeFolder() + "/";
  const std::string id = Utf16ToUtf8(appId);
  std::string path = folder + "vantrel-" + id + ".launch";
  // A long identifier falls back to its fingerprint. With Linux's 108-byte sun_path, a path of 108
  // characters is already too long, since the zero needs a byte.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) path = folder + "vantrel-" + Fingerprint(id) + ".launch";
  if (path.size() >= sizeof(sockaddr_un::sun_path))
    throw EVantrelError("The launch socket's folder has too long a name");
  return path;
}

TLaunchListener::TLaunchListener(const ustring& appId, std::function<void(const TLaunch&)> onLaunch, TPost post)
    : onLaunch_(std::move(onLaunch)), post_(std::move(post)), path_(LaunchSocketPath(appId)), socket_(NewSocket()) {
  const sockaddr_un address = AddressOf(path_);
  if (bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EADDRINUSE)
      throw EVantrelError("The launch socket cannot be made: " + std::string(std::strerror(errno)));
    // The name is taken: by a program that listens there, or left by one that ended.
    UniqueFd probe = NewSocket();
    // A connection that succeeds means a live listener. A refused one means a file left behind,
    // which is removed before binding again.
    if (Connect(probe.Get(), path_))
      throw EVantrelError(
          "Another program holds the name of this application's launch channel, so what the application "
          "would be started with later would go to it. Close that program, then start the application again.");
    unlink(path_.c_str());
    if (bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw EVantrelError("The launch socket cannot be made: " + std::string(std::strerror(errno)));
  }
  // Only the owner may connect; Serve checks the uid as well.
  chmod(path_.c_str(), 0600);
  if (listen(socket_.Get(), 8) != 0) throw EVantrelError("The launch socket cannot listen");
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) throw EVantrelError("The launch socket's stop signal cannot be made");
  stopRead_.Reset(stop[0]);
  stopWrite_.Reset(stop[1]);
  // The thread starts last, once every descriptor it polls exists.
  thread_ = std::thread([this] { Listen(); });
}

TLaunchListener::~TLaunchListener() {
  const char byte = 0;
  // The byte wakes Listen's poll, so join does not wait forever.
  while (write(stopWrite_.Get(), &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  unlink(path_.c_str());
}

void TLaunchListener::Listen() {
  for (;;) {
    pollfd waits[2] = {{socket_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop pipe wins over a waiting client.
    if (waits[1].revents) return;
    UniqueFd client(accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client) Serve(client.Get());
  }
}

void TLaunchListener::Serve(int client) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // Connections from other users are dropped unread.
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) return;
  std::string bytes;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kClientDeadlineMs);
  if (!ReadAll(client, bytes, kMaxLaunchBytes, deadline)) return;
  auto launch = DecodeLaunch(bytes.data(), bytes.size());
  if (!launch) return;
  // The task holds its own copy of the handler and the launch, so it does not reach into the
  // listener when it runs.
  post_([onLaunch = onLaunch_, launch = std::move(*launch)] { onLaunch(launch); });
}

TLaunchSent SendLaunchToRunningInstance(const ustring& appId, const TLaunch& launch) {
  const auto encoded = EncodeLaunch(launch);
  // A launch that cannot be encoded is reported like a missing listener.
  if (!encoded) return TLaunchSent::NoListener;
  const std::string path = LaunchSocketPath(appId);
  const auto deadline = Clock::now() + kSenderPatience;
  for (;;) {
    UniqueFd fd = NewSocket();
    if (Connect(fd.Get(), path)) {
      if (!PeerIsThisProgram(fd.Get())) return TLaunchSent::NotThisProgram;
      const auto* data = reinterpret_cast<const char*>(encoded->data());
      // The encoding is in UTF-16 code units, sent as raw bytes: its size times two.
      if (!WriteAll(fd.Get(), data, encoded->size() * sizeof(char16_t))) return TLaunchSent::NoListener;
      // Half-closing gives the listener's ReadAll its end-of-stream.
      shutdown(fd.Get(), SHUT_WR);
      // Delivered once the listener has read it all and let go.
      std::string rest;
      return ReadAll(fd.Get(), rest, 0, deadline) ? TLaunchSent::Delivered : TLaunchSent::NoListener;
    }
    // The running instance may be starting, or serving another launch.
    if (Clock::now() >= deadline) return TLaunchSent::NoListener;
    pollfd none{};
    // A poll with no descriptors is a 50 ms sleep, so connecting is retried about every 50 ms
    // until 5 seconds after the first try.
    poll(&none, 0, 50);
  }
}

}  // namespace vantrel
