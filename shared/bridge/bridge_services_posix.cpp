/*
 * Implements the bridge services with Linux system calls (/proc/self/fd, renameat2, O_PATH). Files
 * and folders are opened first, the open descriptor's real location is judged with the TPathCheck,
 * and the work then goes relative to that descriptor. Content replacement goes through
 * WriteAtomically: a locked temporary in the target folder, flushed and renamed over the name.
 * Reads return a whole string or a TFdSource that streams the descriptor. Shell actions spawn
 * xdg-open unless a test log is set, the clipboard always throws, and WithInstanceLock serialises
 * instances with flock on a per-user lock file.
 */
#include "shared/bridge/bridge_services_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "platform/random_bytes.h"
#include "shared/base/errors.h"
#include "shared/base/json_quote.h"
#include "shared/bridge/file_scope.h"

extern char** environ;

namespace vantrel {

namespace {
using posix::UniqueFd;

// Converts UTF-16 paths to the UTF-8 that the system calls take.
std::string N(const ustring& text) { return Utf16ToUtf8(text); }

// The default reads errno at the call, so Fail must come straight after the failing call. Example:
// Fail("Cannot write \"a\".", EEXIST) gives "Cannot write "a". File exists.".
[[noreturn]] void Fail(const std::string& what, int code = errno) {
  throw EFileError(what + " " + std::strerror(code) + ".");
}

[[noreturn]] void RefuseOutside(const ustring& path) { throw EFileError(OutsideScopeText(path)); }

// Where an open descriptor really is: the kernel's name for it, links and
// renames since the open resolved.
std::optional<std::string> FdPath(int fd) {
  char link[64], target[PATH_MAX + 1];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, PATH_MAX);
  if (length <= 0) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

bool FdAllowed(int fd, const TPathCheck& check, const std::string& below = {}) {
  // An empty check allows everything without consulting /proc.
  if (!check) return true;
  const auto path = FdPath(fd);
  // If /proc cannot tell where the descriptor is, the answer is a refusal.
  if (!path) return false;
  // `below` names an entry of the folder `fd`, so the check sees an item that may not exist yet.
  // Example: fd at /home/u with "a.txt" gives "/home/u/a.txt"; fd at "/" gives "/a.txt".
  const std::string full = below.empty() ? *path : (*path == "/" ? "/" : *path + "/") + below;
  return check(Utf8ToUtf16(full));
}

// The folder and the last name of a path ("." for a name alone).
std::pair<std::string, std::string> SplitParent(const std::string& path) {
  // Examples: "/a/b/" gives ("/a","b"), "/x" gives ("/","x"), "name" gives (".","name").
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return {".", trimmed};
  return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

UniqueFd OpenChecked(const ustring& path, int flags, const TPathCheck& check) {
  UniqueFd fd(open(N(path).c_str(), flags | O_CLOEXEC));
  if (!fd) Fail("Cannot open \"" + N(path) + "\".");
  if (!FdAllowed(fd.Get(), check)) RefuseOutside(path);
  return fd;
}

void WriteAll(int fd, const void* data, size_t size, const std::string& path) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    // EINTR is retried. A write of 0 counts as failure, so the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail("Cannot write \"" + path + "\".");
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// Temporary files that writers killed mid-write left: a writer holds a lock
// on its own until it has its name, so one that can be locked is nobody's.
void RemoveAbandonedTemporaries(int folder) {
  // The DIR owns a duplicate of a fresh descriptor, so closedir leaves the caller's folder
  // descriptor open.
  UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listing ? fdopendir(dup(listing.Get())) : nullptr;
  if (!entries) return;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    // The size test keeps the "~vtl" prefix and the ".tmp" suffix from overlapping. "~vtl.tmp" (8
    // characters) is the shortest name that qualifies.
    if (name.rfind("~vtl", 0) != 0 || name.size() < 8 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    UniqueFd file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // O_NOFOLLOW skips links of such names. A successful non-blocking lock means no writer holds
    // the file; the lock ends when `file` closes.
    if (file && flock(file.Get(), LOCK_EX | LOCK_NB) == 0) unlinkat(folder, name.c_str(), 0);
  }
  closedir(entries);
}

// Writes the blocks `produce` gives to a temporary file in the target's
// folder (opened and judged first), flushed, then renamed over the target
// relative to that same folder: no link or swapped folder redirects it.
void WriteAtomically(const ustring& target, const std::function<void(int fd)>& produce, const TPathCheck& check,
                     bool replace) {
  const std::string path = N(target);
  const auto [dir, name] = SplitParent(path);
  UniqueFd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) Fail("Cannot write \"" + path + "\".");
  // The folder is judged together with the final name, so a target that does not exist yet is
  // judged too.
  if (!FdAllowed(folder.Get(), check, name)) RefuseOutside(target);
  struct stat existing {};
  // With flags 0 a link at the name is followed, so `existing` describes its target.
  const bool exists = fstatat(folder.Get(), name.c_str(), &existing, 0) == 0;
  if (exists && S_ISDIR(existing.st_mode)) Fail("Cannot write \"" + path + "\".", EISDIR);
  if (exists && !replace) Fail("Cannot write \"" + path + "\".", EEXIST);
  RemoveAbandonedTemporaries(folder.Get());
  // O_EXCL on the next line guarantees the temporary is new, never an existing file.
  const std::string temporary = "~vtl" + RandomHex(8) + ".tmp";
  UniqueFd file(openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file) Fail("Cannot write \"" + path + "\".");
  // Taken at once so that another writer's RemoveAbandonedTemporaries leaves this temporary alone.
  flock(file.Get(), LOCK_EX);
  try {
    // The replaced file's permission bits carry over; otherwise the new file gets 0666 minus the
    // umask.
    if (exists) fchmod(file.Get(), existing.st_mode & 07777);
    produce(file.Get());
    // Flushed before the rename, so the name never shows content that is not yet on disk.
    if (fsync(file.Get()) != 0) Fail("Cannot write \"" + path + "\".");
    // Without replace, RENAME_NOREPLACE fails with EEXIST if the name appeared after the check
    // above.
    const int renamed = replace
                            ? renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str())
                            : renameat2(folder.Get(), temporary.c_str(), folder.Get(), name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) Fail("Cannot write \"" + path + "\".");
  } catch (...) {
    // Any failure, including an exception from `produce`, removes the temporary before rethrowing.
    unlinkat(folder.Get(), temporary.c_str(), 0);
    throw;
  }
  // Flushing the folder makes the rename itself durable.
  fsync(folder.Get());
}

// The bytes of an open file, read as they are asked for.
class TFdSource final : public TByteSource {
 public:
  TFdSource(UniqueFd fd, uint64_t size) : fd_(std::move(fd)), left_(size), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t Read(uint8_t* buffer, size_t size) override {
    // Capped at the bytes left, so the source never yields more than the size recorded at open,
    // even if the file grew. It returns 0 at the end.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
    if (want == 0) return 0;
    ssize_t got;
    do got = read(fd_.Get(), buffer, want);
    while (got < 0 && errno == EINTR);
    if (got < 0) throw EFileError(std::string("Cannot read the file. ") + std::strerror(errno));
    left_ -= static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }

 private:
  UniqueFd fd_;
  uint64_t left_, size_;
};

// Test runs name a file here instead of launching anything.
bool RecordedForTests(const char* kind, const ustring& target) {
  // With the variable set and not empty, one JSON line such as {"open":"..."} is appended and
  // nothing is launched.
  const char* log = std::getenv("VANTREL_TEST_SHELL_LOG");
  if (!log || !*log) return false;
  TPosixBridgeServices().AppendToFile(Utf8ToUtf16(log),
                                      std::string("{\"") + kind + "\":" + JsonQuoteUtf8(N(target)) + "}\n");
  return true;
}

// The desktop's default handler for an address or a document (never a
// program: the caller refused those), started and left to run.
void OpenWithDesktop(const std::string& target) {
  pid_t child = 0;
  char* const arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  // posix_spawnp searches PATH. It returns the error number instead of setting errno, so that
  // number is passed to Fail.
  const int started = posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ);
  if (started != 0) Fail("Cannot open \"" + target + "\".", started);
  // Reaped by a thread of its own: the handler may outlive the call.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}
}  // namespace

std::optional<ustring> TPosixBridgeServices::CanonicalPath(const ustring& path) {
  std::string head = N(path);
  // Only absolute paths qualify; an empty or relative path gives nothing.
  if (head.empty() || head.front() != '/') return std::nullopt;
  // The longest part that exists is resolved; the rest follows as written.
  std::string tail;
  // Example: for "/home/u/new/a.txt" where only /home/u exists, the tail grows to "/a.txt" and
  // then "/new/a.txt" until realpath resolves "/home/u". Once head shrinks to "/", the tail alone
  // is used to avoid "//".
  while (true) {
    if (char* resolved = realpath(head.c_str(), nullptr)) {
      std::string result = resolved;
      std::free(resolved);
      return Utf8ToUtf16(result == "/" && !tail.empty() ? tail : result + tail);
    }
    const size_t slash = head.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    tail = head.substr(slash) + tail;
    head.resize(slash == 0 ? 1 : slash);
  }
}

TFileStat TPosixBridgeServices::Stat(const ustring& path, const TPathCheck& check) {
  // O_PATH needs no read permission and opens folders. A path that cannot be opened reads as not
  // existing, while a refusal throws.
  UniqueFd fd(open(N(path).c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return {};
  if (!FdAllowed(fd.Get(), check)) RefuseOutside(path);
  struct stat data {};
  if (fstat(fd.Get(), &data) != 0) return {};
  TFileStat stat;
  stat.exists = true;
  stat.folder = S_ISDIR(data.st_mode);
  stat.size = static_cast<uint64_t>(data.st_size);
  // Example: 1 s and 500000000 ns give 1500.
  stat.modifiedMs = static_cast<int64_t>(data.st_mtim.tv_sec) * 1000 + data.st_mtim.tv_nsec / 1000000;
  return stat;
}

std::string TPosixBridgeServices::ReadWholeFile(const ustring& path, uint64_t maxSize, const TPathCheck& check) {
  const UniqueFd fd = OpenChecked(path, O_RDONLY, check);
  struct stat data {};
  fstat(fd.Get(), &data);
  // Only regular files are read; folders and devices fail with EINVAL.
  if (!S_ISREG(data.st_mode)) Fail("Cannot read \"" + N(path) + "\".", EINVAL);
  if (static_cast<uint64_t>(data.st_size) > maxSize)
    throw EFileError("The file is larger than " + std::to_string(maxSize >> 20) + " MB: " + N(path));
  // The source gets its own duplicate descriptor; ReadAll drains it into the string.
  TFdSource source(UniqueFd(dup(fd.Get())), static_cast<uint64_t>(data.st_size));
  return ReadAll(source);
}

void TPosixBridgeServices::AppendToFile(const ustring& path, const std::string& bytes, const TPathCheck& check) {
  // An existing file is opened where it really is; a missing one is made as
  // a new file of that name, never through a link of that name.
  const std::string name = N(path);
  // An open that fails with ENOENT leads to an exclusive create. EEXIST there means a name
  // appeared meanwhile, or that a dangling link sits there, which O_EXCL refuses to follow, so the
  // loop retries. After three tries a dangling link is assumed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    UniqueFd fd(open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd) {
      if (!FdAllowed(fd.Get(), check)) RefuseOutside(path);
      return WriteAll(fd.Get(), bytes.data(), bytes.size(), name);
    }
    if (errno != ENOENT) Fail("Cannot open file \"" + name + "\".");
    fd.Reset(open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd) {
      if (!FdAllowed(fd.Get(), check)) {
        // The file just made is removed again, by its real path, before refusing.
        if (const auto made = FdPath(fd.Get())) unlink(made->c_str());
        RefuseOutside(path);
      }
      return WriteAll(fd.Get(), bytes.data(), bytes.size(), name);
    }
    if (errno != EEXIST) Fail("Cannot open file \"" + name + "\".");
  }
  throw EFileError("Cannot open file \"" + name + "\": a link that leads nowhere");
}

void TPosixBridgeServices::CopyFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check) {
  // The source is judged here; the destination is judged inside WriteAtomically, where a false
  // `overwrite` makes an existing target fail with EEXIST.
  const UniqueFd source = OpenChecked(from, O_RDONLY, check);
  WriteAtomically(
      to,
      [&](int fd) {
        std::vector<char> block(1u << 20);
        // Ends when read returns 0 at the end of the file; blocks are 1 MiB.
        for (ssize_t got; (got = read(source.Get(), block.data(), block.size())) != 0;) {
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) Fail("Cannot read \"" + N(from) + "\".");
          WriteAll(fd, block.data(), static_cast<size_t>(got), N(to));
        }
      },
      check, overwrite);
}

void TPosixBridgeServices::MoveFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check) {
  const auto [fromDir, fromName] = SplitParent(N(from));
  const auto [toDir, toName] = SplitParent(N(to));
  // Both folders opened and judged; the rename is relative to them.
  UniqueFd source(open(fromDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd target(open(toDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!source || !target) Fail("Cannot move \"" + N(from) + "\" to \"" + N(to) + "\".");
  if (!FdAllowed(source.Get(), check, fromName)) RefuseOutside(from);
  if (!FdAllowed(target.Get(), check, toName)) RefuseOutside(to);
  const int moved = overwrite
                        ? renameat(source.Get(), fromName.c_str(), target.Get(), toName.c_str())
                        : renameat2(source.Get(), fromName.c_str(), target.Get(), toName.c_str(), RENAME_NOREPLACE);
  if (moved == 0) return;
  // Only a cross-file-system move (EXDEV) falls back. CopyFileTo throws on failure, so the
  // original is unlinked only after a complete copy.
  if (errno != EXDEV) Fail("Cannot move \"" + N(from) + "\" to \"" + N(to) + "\".");
  // Another file system: the bytes go over, then the original goes.
  CopyFileTo(from, to, overwrite, check);
  unlinkat(source.Get(), fromName.c_str(), 0);
}

std::vector<TFolderEntry> TPosixBridgeServices::ListFolder(const ustring& path, const TPathCheck& check) {
  // Listed through the folder's descriptor, so the names are of the folder judged.
  const UniqueFd folder = OpenChecked(path, O_RDONLY | O_DIRECTORY, check);
  // The DIR owns a duplicate, so closedir leaves `folder` for the fstatat calls below.
  DIR* entries = fdopendir(dup(folder.Get()));
  if (!entries) Fail("Cannot list \"" + N(path) + "\".");
  std::vector<TFolderEntry> listed;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat data {};
    // Links are followed first, and a dangling link falls back to the link itself. Such a link is
    // neither folder nor file, so it lists with folder false and size 0; sizes are given only for
    // regular files.
    const bool known = fstatat(folder.Get(), name.c_str(), &data, 0) == 0 ||
                       fstatat(folder.Get(), name.c_str(), &data, AT_SYMLINK_NOFOLLOW) == 0;
    listed.push_back({Utf8ToUtf16(name), known && S_ISDIR(data.st_mode),
                      known && S_ISREG(data.st_mode) ? static_cast<uint64_t>(data.st_size) : 0});
  }
  closedir(entries);
  return listed;
}

void TPosixBridgeServices::CreateFolders(const ustring& path, const TPathCheck& check) {
  const std::string full = N(path);
  // Only absolute paths; anything else fails with EINVAL.
  if (full.empty() || full.front() != '/') Fail("Cannot make the folder \"" + full + "\".", EINVAL);
  // Each level is made relative to the one above it, opened in turn, and
  // judged where it really is.
  UniqueFd level(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  size_t start = 1;
  // Example: "/a//b/" yields "a", "", "b", "", and the empty names are skipped.
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string name = full.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    // EEXIST is tolerated, so existing levels are just opened. An existing non-folder fails at the
    // openat with O_DIRECTORY.
    const bool made = mkdirat(level.Get(), name.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) Fail("Cannot make the folder \"" + full + "\".");
    UniqueFd next(openat(level.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!next) Fail("Cannot make the folder \"" + full + "\".");
    // Only a level made by this call is removed on refusal; existing levels are left as they are.
    if (made && !FdAllowed(next.Get(), check)) {
      unlinkat(level.Get(), name.c_str(), AT_REMOVEDIR);
      RefuseOutside(path);
    }
    level = std::move(next);
  }
  // The last level is judged even when every level already existed.
  if (!FdAllowed(level.Get(), check)) RefuseOutside(path);
}

void TPosixBridgeServices::ReplaceFileContents(const ustring& path, const std::string& bytes, const TPathCheck& check) {
  WriteAtomically(
      path, [&](int fd) { WriteAll(fd, bytes.data(), bytes.size(), N(path)); }, check, true);
}

void TPosixBridgeServices::ReplaceFileFrom(const ustring& path, TByteSource& source, const TPathCheck& check) {
  WriteAtomically(
      path,
      [&](int fd) {
        std::vector<uint8_t> block(1u << 20);
        // Copies in 1 MiB blocks until Read returns 0, so the source is never held whole.
        for (size_t got; (got = source.Read(block.data(), block.size())) > 0;) WriteAll(fd, block.data(), got, N(path));
      },
      check, true);
}

std::shared_ptr<TByteSource> TPosixBridgeServices::OpenFileSource(const ustring& path, const TPathCheck& check) {
  // Any open failure is reported as not found. The size is fixed when the file is opened.
  UniqueFd fd(open(N(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw EFileError("File not found: " + N(path));
  if (!FdAllowed(fd.Get(), check)) RefuseOutside(path);
  struct stat data {};
  fstat(fd.Get(), &data);
  return std::make_shared<TFdSource>(std::move(fd), static_cast<uint64_t>(data.st_size));
}

void TPosixBridgeServices::ShellOpen(const ustring& target) {
  if (RecordedForTests("open", target)) return;
  OpenWithDesktop(N(target));
}

void TPosixBridgeServices::ShowInFolder(const ustring& path) {
  // xdg-open gets the parent folder: "/home/u/doc.txt" opens "/home/u".
  if (RecordedForTests("show", path)) return;
  // The folder that holds it, opened as a folder.
  OpenWithDesktop(SplitParent(N(path)).first);
}

// Both clipboard methods always throw.
ustring TPosixBridgeServices::ReadClipboardText() { throw EVantrelError("The clipboard is not available here"); }

void TPosixBridgeServices::WriteClipboardText(const ustring&) {
  throw EVantrelError("The clipboard is not available here");
}

// Removes a name that is not a folder; a link is removed itself, not followed. Failures give false
// instead of throwing.
bool TPosixBridgeServices::RemoveName(const ustring& path, const TPathCheck& check) {
  const auto [dir, name] = SplitParent(N(path));
  UniqueFd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || !FdAllowed(folder.Get(), check, name)) return false;
  struct stat info {};
  if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) return false;
  return unlinkat(folder.Get(), name.c_str(), 0) == 0;
}

namespace {
// Empties the open folder `fd`, descending by descriptor: a link is removed, never followed.
bool EmptyFolder(int fd) {
  // The names are gathered and the DIR is closed before anything is removed, so removal never
  // disturbs readdir.
  DIR* entries = fdopendir(dup(fd));
  if (!entries) return false;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(entries))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(entries);
  bool emptied = true;
  for (const std::string& name : names) {
    // O_NOFOLLOW with O_DIRECTORY descends only into real subfolders; links and files are
    // unlinked. EmptyFolder is called before `emptied` is tested, so later entries are still tried
    // after a failure, and the result is false if any removal failed.
    UniqueFd inner(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inner) {
      emptied = EmptyFolder(inner.Get()) && unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && emptied;
    } else {
      emptied = unlinkat(fd, name.c_str(), 0) == 0 && emptied;
    }
  }
  return emptied;
}
}  // namespace

bool TPosixBridgeServices::RemoveTree(const ustring& path, const TPathCheck& check) {
  const auto [dir, name] = SplitParent(N(path));
  UniqueFd parent(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent || !FdAllowed(parent.Get(), check, name)) return false;
  // A link at the name fails to open here, so only a real folder is removed.
  UniqueFd folder(openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return false;
  return EmptyFolder(folder.Get()) && unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

void TPosixBridgeServices::WithInstanceLock(const ustring& name, const std::function<void()>& work) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Example: uid 1000 and name "store" give "<runtime>/vantrel-1000-store.lock", so users never
  // share a lock.
  const std::string folder = runtime && *runtime ? runtime : "/tmp";
  const std::string path = folder + "/vantrel-" + std::to_string(getuid()) + "-" + N(name) + ".lock";
  // O_NOFOLLOW refuses a link at the lock path; the file itself is never deleted.
  UniqueFd lock(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock) Fail("Cannot make the lock " + N(name) + ".");
  // An instance that died holding it let it go with its descriptor.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms and gives up with an exception after 30 s.
  while (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() > until) throw EVantrelError("Another instance holds the store");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Unlocks even when `work` throws. `lock` was declared first, so its descriptor closes after
  // this.
  struct Release {
    int fd;
    ~Release() { flock(fd, LOCK_UN); }
  } release{lock.Get()};
  work();
}

}  // namespace vantrel
