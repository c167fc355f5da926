/*
 * Runs an update in two calls. Prepare downloads the manifest and the offered file, verifies them,
 * writes the candidate program and a backup beside the running one, and records both in a Pending
 * journal. Restart moves that journal to HandOff with this process's id and starts the candidate.
 * Check answers the manifest question without writing anything. The journal file is the state
 * these calls, and later starts, share; it is read through LoadJournal and written whole through
 * WriteJournal.
 */
#include "shared/update/updater.h"

#include "shared/base/json_quote.h"
#include "shared/update/update_contents.h"
#include "shared/update/update_manifest.h"
#include "shared/update/update_signature.h"

namespace vantrel {

namespace {
// "dir/App.exe" + "update" -> "dir/App.update.exe"; "dir/app" -> "dir/app.update".
std::string SidePath(const std::string& program, const char* kind) {
  // name is the index just past the last slash, so a dot in a folder name, as in "dir.v2/app", is
  // not taken for an extension.
  const size_t name = program.find_last_of("/\\") == std::string::npos ? 0 : program.find_last_of("/\\") + 1;
  const size_t dot = program.rfind('.');
  // A dot at the very start of the name counts as no extension: ".app" becomes ".app.update".
  if (dot == std::string::npos || dot <= name) return program + "." + kind;
  return program.substr(0, dot) + "." + kind + program.substr(dot);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // Keeps the trailing slash; a bare file name gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}
}  // namespace

std::string CandidatePathOf(const std::string& program) { return SidePath(program, "update"); }
std::string BackupPathOf(const std::string& program) { return SidePath(program, "previous"); }

TUpdateJournal LoadJournal(IUpdateSystem& system, const std::string& journalPath) {
  if (!system.FileExists(journalPath)) return {};
  try {
    // An unreadable file and one the parser rejects both give the default journal, the same as a
    // missing file.
    return ParseUpdateJournal(system.ReadFile(journalPath)).value_or(TUpdateJournal{});
  } catch (const EUpdateRefused&) {
    return {};
  }
}

void WriteJournal(IUpdateSystem& system, const std::string& journalPath, const TUpdateJournal& journal) {
  system.WriteWholeFile(journalPath, FormatUpdateJournal(journal), false);
}

std::string UpdateCheckJson(const TUpdateCheck& check) {
  std::string json = check.available
                         ? "{\"available\":true,\"version\":" + JsonQuoteUtf8(check.version) +
                               ",\"notes\":" + JsonQuoteUtf8(check.notes) + ",\"date\":" + JsonQuoteUtf8(check.date) +
                               ",\"size\":" + std::to_string(check.size) +
                               ",\"packageOnly\":" + (check.packageOnly ? "true" : "false")
                         : std::string("{\"available\":false");
  // Added to either shape, and only when it is non-empty.
  if (!check.cannotInstall.empty()) json += ",\"cannotInstall\":" + JsonQuoteUtf8(check.cannotInstall);
  return json + "}";
}

std::string TUpdater::Refusal() const {
  if (!setup_.managedElsewhere.empty()) return setup_.managedElsewhere;
  // Probed again on each call rather than remembered.
  if (!system_.FolderWritable(FolderOf(setup_.programPath)))
    return "This program is in a folder you cannot write (" + FolderOf(setup_.programPath) +
           "): it is updated by whoever installed it";
  return {};
}

const TRunningProgram& TUpdater::Running() {
  // The runtime's hash is asked for only once a manifest came.
  if (setup_.running.runtimeSha256.empty()) setup_.running.runtimeSha256 = Sha256Hex(setup_.runtimeImage());
  return setup_.running;
}

TUpdateCheck TUpdater::Check() {
  const TUpdateManifest manifest =
      ParseUpdateManifest(system_.Download(setup_.manifestUrl, kMaxUpdateManifestBytes, {}));
  const TUpdateOffer offer = ChooseUpdate(manifest, Running());
  TUpdateCheck check;
  // Filled even when nothing is offered, so the caller still learns why installing would fail.
  check.cannotInstall = Refusal();
  if (!offer.available) return check;
  check.available = true;
  check.version = manifest.version;
  check.notes = manifest.notes;
  check.date = manifest.date;
  check.size = offer.file.size;
  check.packageOnly = offer.packageOnly;
  return check;
}

std::string TUpdater::Prepare(const IUpdateSystem::TProgress& progress) {
  const std::string refusal = Refusal();
  if (!refusal.empty()) throw EUpdateRefused(refusal);
  const TUpdateManifest manifest =
      ParseUpdateManifest(system_.Download(setup_.manifestUrl, kMaxUpdateManifestBytes, {}));
  const TUpdateOffer offer = ChooseUpdate(manifest, Running());
  if (!offer.available)
    throw EUpdateRefused("There is no newer version to install (this is " + setup_.running.version +
                         ", the release is " + manifest.version + ")");
  // The offered size is the download's cap, so a larger body stops there.
  const std::string bytes = system_.Download(offer.file.url, offer.file.size, progress);
  // Verification and the contents check both come before the first write below; a given
  // checkContents takes the place of CheckUpdateContents.
  VerifyUpdateFile(bytes, offer.file, setup_.publicKey);
  (setup_.checkContents ? setup_.checkContents : CheckUpdateContents)(bytes, offer.packageOnly, setup_.running.appId,
                                                                      manifest.version);

  // Only now is anything written, and only beside the program: the new
  // program whole under its own name, and a copy of the running one for a
  // rollback. The program itself is replaced by the new one at its start.
  system_.Checkpoint("downloaded");
  // A package-only update carries just the package, so the new program is this runtime's image
  // followed by the downloaded bytes.
  const std::string program = offer.packageOnly ? setup_.runtimeImage() + bytes : bytes;
  TUpdateJournal journal;
  journal.state = TUpdateState::Pending;
  journal.version = manifest.version;
  journal.fromVersion = setup_.running.version;
  journal.program = setup_.programPath;
  journal.candidate = CandidatePathOf(setup_.programPath);
  journal.backup = BackupPathOf(setup_.programPath);
  // The hash covers the whole new program, exactly as written to the candidate path.
  journal.candidateSha256 = Sha256Hex(program);
  try {
    system_.WriteWholeFile(journal.candidate, program, true);
    system_.Checkpoint("candidate-written");
    system_.CopyWholeFile(setup_.programPath, journal.backup);
    // Written last, so a Pending journal exists only once both side files are whole.
    WriteJournal(system_, setup_.journalPath, journal);
    system_.Checkpoint("prepared");
  } catch (const EUpdateRefused&) {
    // On any refusal both side files go, including one already written; RemoveFile passes over a
    // file that is not there.
    system_.RemoveFile(journal.candidate);
    system_.RemoveFile(journal.backup);
    throw;
  }
  return manifest.version;
}

void TUpdater::Restart(const std::vector<std::string>& args) {
  TUpdateJournal journal = LoadJournal(system_, setup_.journalPath);
  // Needs a Pending journal whose candidate file still exists.
  if (journal.state != TUpdateState::Pending || !system_.FileExists(journal.candidate))
    throw EUpdateRefused("No update is ready to start: call install() first");
  journal.state = TUpdateState::HandOff;
  // Records the process that the started candidate is to outlive.
  journal.waitPid = system_.ProcessId();
  // Written before the start, so the journal already names this pid when the candidate runs.
  WriteJournal(system_, setup_.journalPath, journal);
  try {
    system_.StartProgram(journal.candidate, args);
    system_.Checkpoint("handed-over");
  } catch (const EUpdateRefused&) {
    journal.state = TUpdateState::Pending;  // kept for the next start
    journal.waitPid = 0;
    // Puts Pending back on disk, so a failed start leaves the update for a later Restart.
    WriteJournal(system_, setup_.journalPath, journal);
    throw;
  }
}

}  // namespace vantrel
