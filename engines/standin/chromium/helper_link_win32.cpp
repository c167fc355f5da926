#include "engines/standin/chromium/helper_link_win32.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "shared/base/command_line.h"

namespace vantrel::standin::chromium {

namespace {

// Waits until `s` can be read; false on timeout.
bool WaitReadable(SOCKET s, DWORD deadline) {
  const DWORD now = GetTickCount();
  // The signed difference keeps the test right when GetTickCount wraps; a deadline already passed
  // fails at once.
  if (static_cast<LONG>(deadline - now) <= 0) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  const DWORD left = deadline - now;
  // For example, 2500 ms left becomes 2 s and 500000 µs; Winsock ignores select's first argument.
  timeval wait{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
  return select(0, &set, nullptr, nullptr, &wait) > 0;
}

void StartHelperProcess(const HelperOptions& options, unsigned short port) {
  ustring commandLine = QuoteCommandLineArgument(options.node) + u" " +
                        QuoteCommandLineArgument(Utf8ToUtf16(options.helperPath)) + u" --connect " +
                        Utf8ToUtf16(std::to_string(port));
  if (!options.profile.empty()) commandLine += u" --profile " + QuoteCommandLineArgument(Utf8ToUtf16(options.profile));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start the Chromium helper (error " + std::to_string(GetLastError()) + ")");
  }
  // Under Wine these say nothing about a Linux process; the helper ends itself.
  win32::UniqueHandle thread(process.hThread), child(process.hProcess);
}

}  // namespace

std::unique_ptr<HelperLaunch> HelperLink::Launch(const HelperOptions& options) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock is not available");
  UniqueSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!listener) throw std::runtime_error("cannot make a socket");
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // Port 0 lets the system pick a free port, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.Get(), 1) != 0 ||
      getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  StartHelperProcess(options, ntohs(address.sin_port));
  auto launch = std::make_unique<HelperLaunch>();
  launch->listener = std::move(listener);
  // Connect measures both the accept and Chromium's ready line against this one deadline.
  launch->deadline = GetTickCount() + options.startSeconds * 1000;
  return launch;
}

std::unique_ptr<HelperLink> HelperLink::Connect(HelperLaunch& launch, std::string& readyLine) {
  const DWORD deadline = launch.deadline;
  if (!WaitReadable(launch.listener.Get(), deadline)) throw std::runtime_error("the Chromium helper did not connect");
  UniqueSocket connection(accept(launch.listener.Get(), nullptr, nullptr));
  if (!connection) throw std::runtime_error("the Chromium helper did not connect");
  const BOOL noDelay = TRUE;
  // Disabling Nagle batching makes small operation lines leave at once.
  setsockopt(connection.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

  // The first line says whether Chromium came up.
  std::string received;
  char chunk[4096];
  size_t end;
  while ((end = received.find('\n')) == std::string::npos) {
    if (!WaitReadable(connection.Get(), deadline)) throw std::runtime_error("Chromium did not start in time");
    const int got = recv(connection.Get(), chunk, sizeof chunk, 0);
    if (got <= 0) throw std::runtime_error("the Chromium helper ended before Chromium was ready");
    received.append(chunk, static_cast<size_t>(got));
  }
  readyLine = received.substr(0, end);
  if (readyLine.find("\"ev\":\"ready\"") == std::string::npos) {
    throw std::runtime_error("Chromium did not start: " + readyLine);
  }
  std::unique_ptr<HelperLink> link(new HelperLink(std::move(connection)));
  // Bytes that followed the ready line in the last chunk begin later lines, and Listen's reader
  // starts from them.
  link->pending_ = received.substr(end + 1);
  return link;
}

HelperLink::~HelperLink() {
  Shutdown();
  if (reader_.joinable()) reader_.join();
  if (heartbeat_.joinable()) heartbeat_.join();
}

void HelperLink::Send(const std::string& jsonObject) {
  const std::string line = jsonObject + "\n";
  // The lock keeps lines from the heartbeat thread and the caller's thread from interleaving.
  std::lock_guard<std::mutex> guard(sendLock_);
  size_t sent = 0;
  while (sent < line.size()) {
    const int n = send(socket_.Get(), line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n <= 0) return;  // gone: the reader reports it
    sent += static_cast<size_t>(n);
  }
}

void HelperLink::Listen(std::function<void(std::string)> onLine, std::function<void()> onClosed) {
  reader_ = std::thread([this, onLine = std::move(onLine), onClosed = std::move(onClosed)] {
    std::string received = std::move(pending_);
    std::vector<char> chunk(1 << 16);
    // Only what arrived since the last search is searched: a line of many
    // megabytes (a request's body) costs its size, not its size squared.
    size_t searched = 0;
    for (;;) {
      size_t start = 0;
      // Searching from max(start, searched) skips bytes already scanned. After a 64 KiB chunk with
      // no newline, searched is 65536, so the next pass scans only the new bytes.
      for (size_t end; (end = received.find('\n', std::max(start, searched))) != std::string::npos; start = end + 1) {
        onLine(received.substr(start, end - start));
      }
      // Only an unfinished line remains, and all of it has already been searched.
      received.erase(0, start);
      searched = received.size();
      const int got = recv(socket_.Get(), chunk.data(), static_cast<int>(chunk.size()), 0);
      if (got <= 0) break;
      received.append(chunk.data(), static_cast<size_t>(got));
    }
    // A close caused by Shutdown stays silent; only a helper that went away on its own reaches
    // onClosed.
    if (!shutDown_) onClosed();
  });
  heartbeat_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(heartbeatLock_);
    // The predicate ends the loop once shutDown_ is set; a two-second timeout with the flag still
    // clear sends a heartbeat.
    while (!heartbeatStop_.wait_for(lock, std::chrono::seconds(2), [this] { return shutDown_.load(); })) {
      // Not held while sending: a send stuck on a helper that reads nothing
      // must not keep Shutdown() from closing the connection under it.
      lock.unlock();
      Send("{\"op\":\"alive\"}");
      lock.lock();
    }
  });
}

void HelperLink::Shutdown() {
  {
    std::lock_guard<std::mutex> guard(heartbeatLock_);
    // exchange makes a second call do nothing. Setting the flag under heartbeatLock_ means the
    // heartbeat thread cannot miss the notify between checking the flag and waiting.
    if (shutDown_.exchange(true)) return;
  }
  heartbeatStop_.notify_all();
  // Shutting the socket both ways makes the reader's recv return so its thread can end.
  shutdown(socket_.Get(), SD_BOTH);
}

}  // namespace vantrel::standin::chromium
