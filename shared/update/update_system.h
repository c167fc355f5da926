#pragma once
// What the updater needs from the system: an HTTP download, the program's
// folder and files, and processes. Windows (WinHTTP) and Linux (libsoup)
// supply the real ones; tests supply fakes. Paths are UTF-8.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

class IUpdateSystem {
 public:
  virtual ~IUpdateSystem() = default;

  using TProgress = std::function<void(uint64_t received, uint64_t total)>;
  // The body of a GET of `url` answered 200. Throws EUpdateRefused with a
  // text for the user for every failure: refused connection, timeout,
  // certificate, HTTP status, and a body larger than `maxBytes` (the
  // download stops there).
  virtual std::string Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) = 0;

  // Why the program at `program` is never replaced by its own updater (the
  // system's package manager owns it); empty when it may be.
  virtual std::string ManagedElsewhere(const std::string& program) { return (void)program, std::string(); }
  // Whether a file can be made (and renamed) in the folder.
  virtual bool FolderWritable(const std::string& folder) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Whether the two paths name the same file as the system compares names.
  virtual bool SamePath(const std::string& a, const std::string& b) = 0;
  // The file's bytes, at most the first `upTo`; throws EUpdateRefused when
  // the file cannot be read.
  virtual std::string ReadFile(const std::string& path, uint64_t upTo = UINT64_MAX) = 0;
  // Makes `to` a copy of `from` the way WriteWholeFile writes (a program).
  virtual void CopyWholeFile(const std::string& from, const std::string& to) = 0;
  // Makes `path` hold exactly `bytes` (as a program the user may run when
  // `program`): written under another name, flushed to the disk, then
  // renamed into place, so the file is old or new whole, never torn. Throws
  // EUpdateRefused with the system's reason.
  virtual void WriteWholeFile(const std::string& path, const std::string& bytes, bool program) = 0;
  // Renames `from` over `to` in one step (to's old file is gone when it
  // returns); throws EUpdateRefused when the system refuses.
  virtual void MoveFileOver(const std::string& from, const std::string& to) = 0;
  virtual void RemoveFile(const std::string& path) = 0;  // quietly, when it can

  virtual uint32_t ProcessId() = 0;
  // Waits until the process has ended (or the time passed); true when it has.
  virtual bool WaitForProcessEnd(uint32_t pid, std::chrono::milliseconds limit) = 0;
  virtual void Pause(std::chrono::milliseconds time) = 0;
  // Starts the program with these arguments; throws EUpdateRefused when it cannot.
  virtual void StartProgram(const std::string& path, const std::vector<std::string>& args) = 0;

  // A moment of an update: tests stop the program there to kill it
  // (VANTREL_TEST_UPDATE_STOP=<step>:<file> writes the file and waits
  // forever); nothing in a normal run.
  virtual void Checkpoint(const char* step) { StopForTestsAt(step); }

 private:
  static void StopForTestsAt(const char* step);
};

}  // namespace vantrel
