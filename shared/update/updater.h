#pragma once
// The app's updater: asks the release manifest whether a newer version
// exists, downloads it, verifies it (size, SHA-256, the signature by the key
// the program carries) before anything is written, builds the new program
// beside the running one and hands the program's place over to it. Nothing
// in place changes until a verified new program exists whole; the old one
// is kept until the new one has shown its first page (update_startup).
#include <functional>
#include <string>
#include <vector>

#include "shared/update/update_journal.h"
#include "shared/update/update_offer.h"
#include "shared/update/update_system.h"

namespace vantrel {

struct TUpdaterSetup {
  std::string manifestUrl;
  std::string publicKey;                      // base64 of the Ed25519 key's 32 bytes
  TRunningProgram running;                    // its runtimeSha256 may be left empty: made from runtimeImage when needed
  std::string programPath;                    // the running program's file
  std::function<std::string()> runtimeImage;  // its runtime, without the package
  std::string journalPath;
  // Why this program cannot replace itself whatever its folder (a system
  // package); empty when it can.
  std::string managedElsewhere;
  // Refuses an update whose contents do not fit (CheckUpdateContents when
  // not given).
  std::function<void(const std::string& bytes, bool packageOnly, const std::string& appId, const std::string& version)>
      checkContents;
};

struct TUpdateCheck {
  bool available = false;
  std::string version, notes, date;
  uint64_t size = 0;  // what install() downloads
  bool packageOnly = false;
  std::string cannotInstall;  // why install() would refuse; empty when it can
};

// {available, version, notes, date, size, packageOnly[, cannotInstall]}, or
// {available: false[, cannotInstall]}.
std::string UpdateCheckJson(const TUpdateCheck& check);

// The new program beside `program` ("App.exe" -> "App.update.exe") and the
// old one kept for a rollback ("App.previous.exe").
std::string CandidatePathOf(const std::string& program);
std::string BackupPathOf(const std::string& program);

void WriteJournal(IUpdateSystem& system, const std::string& journalPath, const TUpdateJournal& journal);
// The record as it stands (state None when there is none or it is unreadable).
TUpdateJournal LoadJournal(IUpdateSystem& system, const std::string& journalPath);

class TUpdater {
 public:
  TUpdater(IUpdateSystem& system, TUpdaterSetup setup) : system_(system), setup_(std::move(setup)) {}

  // Network; throws EUpdateRefused (an unreadable manifest, another app's).
  TUpdateCheck Check();
  // Downloads, verifies and builds the new program beside the running one,
  // kept for the next start (Pending); returns its version. Throws
  // EUpdateRefused, the program and its folder as they were.
  std::string Prepare(const IUpdateSystem::TProgress& progress);
  // Starts the prepared program with `args`, which takes the program's place
  // once this process has ended: the caller ends it next.
  void Restart(const std::vector<std::string>& args);

 private:
  std::string Refusal() const;
  const TRunningProgram& Running();  // why this program cannot be replaced, empty when it can
  IUpdateSystem& system_;
  TUpdaterSetup setup_;
};

}  // namespace vantrel
