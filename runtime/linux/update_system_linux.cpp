/*
 * Carries out the updater's system calls on Linux: a size-capped HTTP download, file checks,
 * copies and atomic replacement, waiting for another process to end, and starting a program. Each
 * failure becomes an EUpdateRefused carrying a readable message. Files are never written in place.
 * Each goes through a temporary file in the same folder that is flushed and then renamed, so a
 * reader sees either the old file or the whole new one. Download blocks the calling thread, as do
 * WaitForProcessEnd and Pause.
 */
#include "runtime/linux/update_system_linux.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "engines/webkitgtk/gobject_ref.h"
#include "platform/posix/unique_fd.h"
#include "shared/update/update_manifest.h"

// The current environment handed unchanged to posix_spawn.
extern char** environ;

namespace vantrel {

namespace {
// How long the server may take to connect, and between two pieces of an
// answer: a server that stalls is given up.
constexpr guint kTimeoutSeconds = 20;

std::string SystemText(int error) { return std::strerror(error); }

// Turns a GError into a message by domain and code: refused, timed out, name lookup or TLS.
// Anything else reads "download failed". It frees the error and always throws. A null error gives
// "unknown error".
[[noreturn]] void RefuseNetwork(const std::string& url, GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CONNECTION_REFUSED)
    text = "The update server refused the connection (" + url + ")";
  else if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT)
    text = "The update server did not answer in time (" + url + ")";
  else if (error && error->domain == G_RESOLVER_ERROR)
    text = "The update server's name cannot be found (" + url + ")";
  else if (error && error->domain == G_TLS_ERROR)
    text = "The update server's secure connection (TLS) cannot be trusted (" + url + "): " + text;
  else
    text = "The download of " + url + " failed: " + text;
  if (error) g_error_free(error);
  throw EUpdateRefused(text);
}

// Writes all of `bytes`; false on failure (errno set).
bool WriteAll(int fd, const char* bytes, size_t size) {
  // Loops because write may store fewer bytes than asked. EINTR is retried. A zero-byte write
  // counts as failure so the loop cannot spin.
  while (size) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Writes through a temporary file beside `path`, flushed, renamed into place.
void WriteThrough(const std::string& path, bool program, const std::function<bool(int fd)>& produce) {
  // The pid in the name keeps two processes updating the same path from sharing one temporary
  // file. Being beside path keeps it on the same filesystem, so the rename can be atomic.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".part";
  posix::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, program ? 0755 : 0600));
  if (!fd) throw EUpdateRefused("\"" + path + "\" cannot be written: " + SystemText(errno));
  // produce must return false with errno set. errno is saved before unlink can change it. fsync
  // runs before the rename, so the new name never points at data still in cache.
  if (!produce(fd.Get()) || ::fsync(fd.Get()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw EUpdateRefused("\"" + path + "\" cannot be written: " + SystemText(error));
  }
  // The open mode was narrowed by the umask, so fchmod sets 0755 exactly for programs.
  if (program) ::fchmod(fd.Get(), 0755);
  // Closed before the rename, so the file is complete when it appears under its name.
  fd.Reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw EUpdateRefused("\"" + path + "\" cannot be written: " + SystemText(error));
  }
}
}  // namespace

std::string TLinuxUpdateSystem::Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) {
  gtk::GObjectRef<SoupSession> session(soup_session_new());
  // The timeout bounds each connect or wait between reads, not the whole download.
  soup_session_set_timeout(session.Get(), kTimeoutSeconds);
  soup_session_set_user_agent(session.Get(), "Vantrel-Updater/1.0");
  gtk::GObjectRef<SoupMessage> message(soup_message_new("GET", url.c_str()));
  // soup_message_new gives null for text it cannot parse as a URI.
  if (!message) throw EUpdateRefused("\"" + url + "\" is no address to download");
  GError* error = nullptr;
  gtk::GObjectRef<GInputStream> body(soup_session_send(session.Get(), message.Get(), nullptr, &error));
  if (!body) RefuseNetwork(url, error);
  const guint status = soup_message_get_status(message.Get());
  // Only exactly 200 is accepted. Any other final status, 206 included, is refused.
  if (status != SOUP_STATUS_OK)
    throw EUpdateRefused("The update server answered HTTP " + std::to_string(status) + " for " + url);
  const goffset declared = soup_message_headers_get_content_length(soup_message_get_response_headers(message.Get()));
  const auto tooLarge = [&] {
    return EUpdateRefused("The download of " + url + " is larger than the " + std::to_string(maxBytes) +
                          " bytes expected: stopped");
  };
  // A declared length over the cap is refused before any body is read.
  if (declared > 0 && static_cast<uint64_t>(declared) > maxBytes) throw tooLarge();
  // Progress totals use the declared length, or maxBytes when none is known. For example, with a
  // 10485760-byte cap and no length, the first 64 KiB reports (65536, 10485760).
  const uint64_t total = declared > 0 ? static_cast<uint64_t>(declared) : maxBytes;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const gssize read = g_input_stream_read(body.Get(), buffer, sizeof buffer, nullptr, &error);
    if (read < 0) RefuseNetwork(url, error);
    if (read == 0) break;
    // Checked before appending, so bytes never exceeds maxBytes even when the server sends more
    // than it declared.
    if (bytes.size() + static_cast<size_t>(read) > maxBytes) throw tooLarge();
    bytes.append(buffer, static_cast<size_t>(read));
    if (progress) progress(bytes.size(), total);
  }
  return bytes;
}

// An empty result means the updater may replace program. For example, "/usr/bin/app" gives the
// message, while "/usr/local/bin/app" and "/opt/app/app" give empty.
std::string TLinuxUpdateSystem::ManagedElsewhere(const std::string& program) {
  // The system's packages live under /usr; /usr/local is the admin's own.
  if (program.rfind("/usr/", 0) == 0 && program.rfind("/usr/local/", 0) != 0)
    return "This program was installed by the system's package manager, which updates it";
  return {};
}

bool TLinuxUpdateSystem::FolderWritable(const std::string& folder) {
  // Write and search permission on the folder are both needed to create, rename and unlink entries
  // in it. access checks the real user ID.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool TLinuxUpdateSystem::FileExists(const std::string& path) {
  struct stat info {};
  // stat follows symlinks, so a link to a regular file counts. Folders, devices and missing paths
  // do not.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool TLinuxUpdateSystem::SamePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char first[PATH_MAX], second[PATH_MAX];
  // Equal text is enough. Otherwise both paths must exist, and they compare after realpath
  // resolves links, "." and "..".
  return ::realpath(a.c_str(), first) && ::realpath(b.c_str(), second) && std::strcmp(first, second) == 0;
}

std::string TLinuxUpdateSystem::ReadFile(const std::string& path, uint64_t upTo) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw EUpdateRefused("\"" + path + "\" cannot be read: " + SystemText(errno));
  std::string bytes;
  char buffer[64 * 1024];
  // Reads at most upTo bytes, asking each time for no more than remains. A shorter file simply
  // returns what it has.
  while (bytes.size() < upTo) {
    const ssize_t read =
        ::read(fd.Get(), buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, upTo - bytes.size())));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) throw EUpdateRefused("\"" + path + "\" cannot be read: " + SystemText(errno));
    if (read == 0) break;
    bytes.append(buffer, static_cast<size_t>(read));
  }
  return bytes;
}

void TLinuxUpdateSystem::CopyWholeFile(const std::string& from, const std::string& to) {
  posix::UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) throw EUpdateRefused("\"" + from + "\" cannot be read: " + SystemText(errno));
  // Copies always get program mode 0755. The source descriptor is closed when the function
  // returns.
  WriteThrough(to, true, [&](int fd) {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t read = ::read(source.Get(), buffer, sizeof buffer);
      if (read < 0 && errno == EINTR) continue;
      if (read < 0) return false;
      if (read == 0) return true;
      if (!WriteAll(fd, buffer, static_cast<size_t>(read))) return false;
    }
  });
}

void TLinuxUpdateSystem::WriteWholeFile(const std::string& path, const std::string& bytes, bool program) {
  WriteThrough(path, program, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

void TLinuxUpdateSystem::MoveFileOver(const std::string& from, const std::string& to) {
  // rename replaces to in one step. It fails with EXDEV when from is on another filesystem.
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw EUpdateRefused("\"" + from + "\" cannot take the place of \"" + to + "\": " + SystemText(errno));
}

// Errors, including a missing file, are ignored.
void TLinuxUpdateSystem::RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

uint32_t TLinuxUpdateSystem::ProcessId() { return static_cast<uint32_t>(::getpid()); }

bool TLinuxUpdateSystem::WaitForProcessEnd(uint32_t pid, std::chrono::milliseconds limit) {
  // Not this process's child: it is watched through /proc (a process that
  // ended but was not yet collected by its parent counts as ended).
  const auto ended = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state letter follows the ")" that closes the command name, two characters later. rfind
    // is used because the name itself may contain ')'. For example, in "42 (a) b) Z 1" the last
    // ')' is followed by " Z", so the process counts as ended.
    const size_t close = line.rfind(')');
    // A missing /proc entry or a line it cannot read counts as ended.
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
  };
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ended()) {
    // A limit of zero checks once. Between checks it sleeps 20 ms.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void TLinuxUpdateSystem::Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

void TLinuxUpdateSystem::StartProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn wants non-const char*. The strings in all outlive the call.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The path is used as given, without a PATH search. posix_spawn returns the error number rather
  // than setting errno. The child is not waited for.
  const int error = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) throw EUpdateRefused("\"" + path + "\" cannot be started: " + SystemText(error));
}

}  // namespace vantrel
