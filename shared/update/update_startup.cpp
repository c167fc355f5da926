#include "shared/update/update_startup.h"

#include "shared/update/update_manifest.h"
#include "shared/update/update_signature.h"
#include "shared/update/updater.h"

namespace vantrel {

namespace {
// Waits for `pid` to end, then renames `from` over `to`, retrying while the
// system still holds the old file (Windows keeps a program's file busy for
// a moment after its process ended).
void TakePlace(IUpdateSystem& system, uint32_t pid, const std::string& from, const std::string& to) {
  if (pid && !system.WaitForProcessEnd(pid, kHandOverWait))
    throw EUpdateRefused("The program that started the update did not end");
  system.Checkpoint("taking-over");
  for (int attempt = 0;; ++attempt) {
    try {
      system.MoveFileOver(from, to);
      return;
    } catch (const EUpdateRefused&) {
      if (attempt >= 100) throw;
      system.Pause(std::chrono::milliseconds(100));
    }
  }
}

// Whether the new program beside this one is still the one that was verified and built.
bool CandidateIsVerified(IUpdateSystem& system, const TUpdateJournal& journal) {
  return system.FileExists(journal.candidate) &&
         Sha256Hex(system.ReadFile(journal.candidate)) == journal.candidateSha256;
}

TUpdateStartAction Launch(IUpdateSystem& system, const std::string& path, const TUpdateStart& start) {
  system.StartProgram(path, start.args);
  return TUpdateStartAction::Exit;
}

void Fail(IUpdateSystem& system, const TUpdateStart& start, TUpdateJournal journal, const std::string& reason) {
  journal.state = TUpdateState::Failed;
  journal.reason = reason;
  journal.waitPid = 0;
  WriteJournal(system, start.journalPath, journal);
  if (!system.SamePath(journal.candidate, start.ownPath)) system.RemoveFile(journal.candidate);
}

// This program is the new one, started by the old one to take its place.
TUpdateStartAction TakeOver(IUpdateSystem& system, const TUpdateStart& start, TUpdateJournal journal) {
  try {
    // Only the program that was verified and built takes the place.
    if (!CandidateIsVerified(system, journal)) throw EUpdateRefused("it is not the program that was verified");
    TakePlace(system, journal.waitPid, journal.candidate, journal.program);
    system.Checkpoint("took-over");
    journal.state = TUpdateState::Trial;
    journal.started = false;
    journal.waitPid = 0;
    WriteJournal(system, start.journalPath, journal);
  } catch (const EUpdateRefused& error) {
    Fail(system, start, journal, std::string("The new version could not take the program's place: ") + error.what());
  }
  return Launch(system, journal.program, start);
}

// This program is the kept old one, started to take its place back.
TUpdateStartAction GiveBack(IUpdateSystem& system, const TUpdateStart& start, TUpdateJournal journal) {
  try {
    TakePlace(system, journal.waitPid, journal.backup, journal.program);
    journal.state = TUpdateState::RolledBack;
    journal.waitPid = 0;
    WriteJournal(system, start.journalPath, journal);
  } catch (const EUpdateRefused& error) {
    // Never again: a failed rollback must not start the new one, which
    // would roll back again, forever.
    Fail(system, start, journal, journal.reason + "; the previous version could not be put back: " + error.what());
  }
  return Launch(system, journal.program, start);
}

TUpdateStartAction AsProgram(IUpdateSystem& system, const TUpdateStart& start, TUpdateJournal journal) {
  const bool isNew = start.runningVersion == journal.version;
  const bool isOld = start.runningVersion == journal.fromVersion;
  switch (journal.state) {
    case TUpdateState::Pending: {
      // restartLater(): the prepared program starts now, if it is whole.
      if (!isOld || !CandidateIsVerified(system, journal)) {
        Fail(system, start, journal, "The update prepared for this start was damaged or removed");
        return TUpdateStartAction::Continue;
      }
      journal.state = TUpdateState::HandOff;
      journal.waitPid = system.ProcessId();
      WriteJournal(system, start.journalPath, journal);
      return Launch(system, journal.candidate, start);
    }
    case TUpdateState::HandOff:
    case TUpdateState::Trial:
      if (!isNew) {
        Fail(system, start, journal, "The update was interrupted before the new version took the program's place");
        return TUpdateStartAction::Continue;
      }
      if (journal.state == TUpdateState::Trial && journal.started) {
        if (!system.FileExists(journal.backup)) {
          Fail(system, start, journal, "Version " + journal.version + " did not reach its start page");
          return TUpdateStartAction::Continue;
        }
        journal.state = TUpdateState::RollBack;
        journal.reason = "Version " + journal.version + " did not reach its start page and was rolled back";
        journal.waitPid = system.ProcessId();
        WriteJournal(system, start.journalPath, journal);
        return Launch(system, journal.backup, start);
      }
      // The new version's first start (its hand-over may have been cut off
      // after the rename): it has until its first page to prove itself.
      journal.state = TUpdateState::Trial;
      journal.started = true;
      journal.waitPid = 0;
      WriteJournal(system, start.journalPath, journal);
      system.Checkpoint("on-trial");
      return TUpdateStartAction::Continue;
    case TUpdateState::RollBack:
      if (isOld) {
        journal.state = TUpdateState::RolledBack;
        WriteJournal(system, start.journalPath, journal);
        return TUpdateStartAction::Continue;
      }
      if (!system.FileExists(journal.backup)) {
        Fail(system, start, journal, journal.reason + "; the previous version is gone");
        return TUpdateStartAction::Continue;
      }
      journal.waitPid = system.ProcessId();
      WriteJournal(system, start.journalPath, journal);
      return Launch(system, journal.backup, start);
    case TUpdateState::None:
    case TUpdateState::Done:
    case TUpdateState::RolledBack:
    case TUpdateState::Failed:
      return TUpdateStartAction::Continue;
  }
  return TUpdateStartAction::Continue;
}
}  // namespace

TUpdateStartAction RunUpdateStartup(IUpdateSystem& system, const TUpdateStart& start) {
  try {
    const TUpdateJournal journal = LoadJournal(system, start.journalPath);
    if (journal.state == TUpdateState::None || journal.program.empty()) return TUpdateStartAction::Continue;
    // The prepared update waits for the sole instance; everything else is early.
    if ((journal.state == TUpdateState::Pending) != (start.phase == TUpdateStartPhase::SoleInstance))
      return TUpdateStartAction::Continue;
    if (journal.state == TUpdateState::HandOff && system.SamePath(start.ownPath, journal.candidate))
      return TakeOver(system, start, journal);
    if (journal.state == TUpdateState::RollBack && system.SamePath(start.ownPath, journal.backup))
      return GiveBack(system, start, journal);
    if (system.SamePath(start.ownPath, journal.program)) return AsProgram(system, start, journal);
  } catch (const EUpdateRefused&) {
    // An update that cannot go on never keeps the program from starting.
  }
  return TUpdateStartAction::Continue;
}

void ConfirmUpdateStarted(IUpdateSystem& system, const std::string& journalPath) {
  try {
    TUpdateJournal journal = LoadJournal(system, journalPath);
    if (journal.state != TUpdateState::Trial) return;
    journal.state = TUpdateState::Done;
    WriteJournal(system, journalPath, journal);
    system.RemoveFile(journal.backup);
  } catch (const EUpdateRefused&) {
  }
}

}  // namespace vantrel
