// The updater in the program: what it downloads, verifies and writes, and
// how the program's file changes hands across starts, kills and a new
// version that cannot start, against a system of files and processes kept
// in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "shared/package/elf_image.h"
#include "shared/package/package_password.h"
#include "shared/update/app_version.h"
#include "shared/update/update_contents.h"
#include "shared/update/update_journal.h"
#include "shared/update/update_signature.h"
#include "shared/update/update_startup.h"
#include "shared/update/updater.h"
#include "tests/unit/test_support.h"
#include "tools/pack/update_release.h"

namespace vantrel {
namespace {

// Keys in the in-memory file map. The journal lies outside "/apps/", the folder the read-only case
// marks as unwritable.
const std::string kProgram = "/apps/Notes.exe";
const std::string kJournal = "/data/com.example.notes/update.json";
// The runtime's bytes. ProgramOf(kRuntime, "2.0.0") is "RUNTIME-1|PKG:2.0.0", and VersionOf gives
// back "2.0.0".
const std::string kRuntime = "RUNTIME-1|";

// A program's bytes: its runtime, then its package naming its version.
std::string ProgramOf(const std::string& runtime, const std::string& version) { return runtime + "PKG:" + version; }
// Takes everything after the first "PKG:". Bytes without that marker give "", which Start then
// passes on as the version.
std::string VersionOf(const std::string& bytes) {
  const size_t at = bytes.find("PKG:");
  return at == std::string::npos ? std::string() : bytes.substr(at + 4);
}

// Derives from nothing, so only a catch of EKilled, or of every exception, stops it.
struct EKilled {};

// Models files as a map from path to bytes and downloads as a map from URL to body. A counter can
// turn any write, move, removal or program start into a kill.
class TFakeSystem : public IUpdateSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> served;  // address -> body; absent: refused
  std::set<std::string> readOnlyFolders;
  std::vector<std::string> started;
  // With changesLeft N, N changes succeed and the next one throws EKilled. A value of -1 disables
  // kills.
  int changesLeft = -1;  // the process is killed before this many more changes (-1: never)

  std::string Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) override {
    const auto body = served.find(url);
    // A URL absent from served is refused like a failed connection. A body over maxBytes is
    // refused before it is returned.
    if (body == served.end()) throw EUpdateRefused("The server at " + url + " refused the connection");
    if (body->second.size() > maxBytes) throw EUpdateRefused("The download is larger than declared");
    // Progress is reported once, with the whole body already received.
    if (progress) progress(body->second.size(), maxBytes);
    return body->second;
  }
  bool FolderWritable(const std::string& folder) override { return !readOnlyFolders.count(folder); }
  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  // Paths compare as plain strings, with no case folding or normalisation.
  bool SamePath(const std::string& a, const std::string& b) override { return a == b; }
  std::string ReadFile(const std::string& path, uint64_t upTo) override {
    const auto file = files.find(path);
    if (file == files.end()) throw EUpdateRefused(path + " cannot be read");
    // upTo cuts the result short, and UINT64_MAX reads the whole file.
    return file->second.substr(0, upTo);
  }
  void CopyWholeFile(const std::string& from, const std::string& to) override {
    // A copy goes through WriteWholeFile, so it counts as one change.
    WriteWholeFile(to, ReadFile(from, UINT64_MAX), true);
  }
  // The flag is ignored. Change() runs before the assignment, so a kill leaves the old content
  // untouched, never a partial file.
  void WriteWholeFile(const std::string& path, const std::string& bytes, bool) override {
    Change();
    files[path] = bytes;
  }
  void MoveFileOver(const std::string& from, const std::string& to) override {
    // Moving a missing file is refused before it counts as a change.
    if (!files.count(from)) throw EUpdateRefused(from + " is gone");
    Change();
    // Copy and erase both follow a single Change(), so a kill leaves the move either done or not
    // started.
    files[to] = files[from];
    files.erase(from);
  }
  void RemoveFile(const std::string& path) override {
    Change();
    files.erase(path);
  }
  // The process id is fixed, every wait succeeds at once and Pause returns immediately, so timing
  // plays no part.
  uint32_t ProcessId() override { return 42; }
  bool WaitForProcessEnd(uint32_t, std::chrono::milliseconds) override { return true; }
  void Pause(std::chrono::milliseconds) override {}
  // A start only records the path; the fixture's RunStarted plays it.
  void StartProgram(const std::string& path, const std::vector<std::string>&) override {
    Change();
    started.push_back(path);
  }

 private:
  void Change() {
    // 0 throws, a positive count goes down by one, and a negative count is left alone.
    if (changesLeft == 0) throw EKilled{};
    if (changesLeft > 0) --changesLeft;
  }
};

class UpdaterTest : public ::testing::Test {
 protected:
  // Two key pairs are made in keys_ for each test. Releases are signed with release.key, and
  // otherKey_ lets a case give the program a key that does not match.
  void SetUp() override {
    releaseKey_ = pack::MakeUpdateKeys(keys_.File("release.key"));
    otherKey_ = pack::MakeUpdateKeys(keys_.File("other.key"));
    Reset();
  }
  // The program at 1.0.0 alone in its folder, 2.0.0 served for its runtime.
  void Reset() {
    // A fresh system drops the files, served bodies, read-only folders, started programs and kill
    // counter left by a previous case.
    system_ = TFakeSystem();
    publicKey_ = releaseKey_;
    system_.files[kProgram] = ProgramOf(kRuntime, "1.0.0");
    Release("2.0.0", kRuntime);
  }

  // Serves a release of `version` for programs of `runtime`.
  void Release(const std::string& version, const std::string& runtime, const std::string& appId = "com.example.notes") {
    // Serves the whole program and the package alone at fixed URLs, plus a manifest naming both.
    // The package's runtimeSha256 is Sha256Hex(runtime), so only a program of that runtime is
    // offered the package alone.
    const std::string whole = ProgramOf(runtime, version);
    const std::string package = "PKG:" + version;
    system_.served["https://example.com/notes/Notes.exe"] = whole;
    system_.served["https://example.com/notes/Notes.package"] = package;
    system_.served["https://example.com/latest.json"] =
        "{\"appId\": \"" + appId + "\", \"version\": \"" + version +
        "\", \"notes\": \"New\", \"date\": \"2026-12-14T00:00:00Z\", \"program\": " +
        FileJson("https://example.com/notes/Notes.exe", whole) +
        ", \"package\": " + FileJson("https://example.com/notes/Notes.package", package, Sha256Hex(runtime)) + "}";
  }
  // Takes size, hash and signature from the bytes themselves, so they always match. Cases that
  // want a mismatch change the served body afterwards. runtimeSha256 is added only when given.
  std::string FileJson(const std::string& url, const std::string& bytes, const std::string& runtime = {}) {
    return "{\"url\": \"" + url + "\", \"size\": " + std::to_string(bytes.size()) + ", \"sha256\": \"" +
           Sha256Hex(bytes) + "\", \"signature\": \"" + pack::SignUpdate(bytes, keys_.File("release.key")) + "\"" +
           (runtime.empty() ? "" : ", \"runtimeSha256\": \"" + runtime + "\"") + "}";
  }

  // Builds an updater for whatever sits in the program's place now. Each call reads it again, so
  // after an update Updater() reports the new version.
  TUpdater Updater() {
    TUpdaterSetup setup;
    setup.manifestUrl = "https://example.com/latest.json";
    setup.publicKey = publicKey_;
    const std::string running = system_.files[kProgram];
    // The runtime hash is left empty here, and runtimeImage returns the bytes before "PKG:".
    setup.running = {"com.example.notes", VersionOf(running), ""};
    setup.programPath = kProgram;
    setup.runtimeImage = [running] { return running.substr(0, running.find("PKG:")); };
    setup.journalPath = kJournal;
    // These programs are no real ones: their package names its version.
    setup.checkContents = [](const std::string& bytes, bool, const std::string&, const std::string& version) {
      if (VersionOf(bytes) != version) throw EUpdateRefused("The update's package is version " + VersionOf(bytes));
    };
    return TUpdater(system_, setup);
  }

  // A start of the program at `path` (the user's, or one a program
  // started); true when it goes on to show its window.
  bool Start(const std::string& path) {
    // Reads the version from the file at path, the way a program reads it from its own package.
    const std::string version = VersionOf(system_.ReadFile(path, UINT64_MAX));
    // Each start runs the Early phase, then the SoleInstance phase. An Exit from either means this
    // process stops without showing its window.
    for (const auto phase : {TUpdateStartPhase::Early, TUpdateStartPhase::SoleInstance})
      if (RunUpdateStartup(system_, {phase, kJournal, path, version, {"--x"}}) == TUpdateStartAction::Exit)
        return false;
    return true;
  }
  // Runs what the program started, as the system would, until one of them
  // shows its window; false when none does.
  bool RunStarted() {
    // Follows a chain of up to 8 launches, each made by the previous start. started is cleared
    // before each hop, so only the latest launch is followed.
    for (int hops = 0; hops < 8; ++hops) {
      if (system_.started.empty()) return false;
      const std::string next = system_.started.back();
      system_.started.clear();
      if (Start(next)) return true;
    }
    return false;
  }
  TUpdateJournal Journal() { return LoadJournal(system_, kJournal); }

  test::TempDir keys_;
  std::string releaseKey_, otherKey_;
  // Each new Updater() takes this key, so changing it beforehand makes the program trust another
  // key.
  std::string publicKey_;  // the key the program carries
  TFakeSystem system_;
};

TEST_F(UpdaterTest, TheSameRuntimeTakesThePackageAloneAndRestartsIntoTheNewVersion) {
  const TUpdateCheck check = Updater().Check();
  EXPECT_TRUE(check.available && check.packageOnly);
  EXPECT_EQ(check.version, "2.0.0");
  // The package alone is "PKG:2.0.0", 9 bytes.
  EXPECT_EQ(check.size, std::string("PKG:2.0.0").size());
  EXPECT_EQ(UpdateCheckJson(check).find("cannotInstall"), std::string::npos);

  std::vector<uint64_t> progress;
  // Prepare returns the version it prepared, and the progress callback must run at least once.
  EXPECT_EQ(Updater().Prepare([&](uint64_t received, uint64_t) { progress.push_back(received); }), "2.0.0");
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(system_.files[kProgram], ProgramOf(kRuntime, "1.0.0")) << "nothing in place changes before the restart";
  // The download waits beside the program, at CandidatePathOf, which is /apps/Notes.update.exe
  // here.
  EXPECT_EQ(system_.files[CandidatePathOf(kProgram)], ProgramOf(kRuntime, "2.0.0"));
  EXPECT_EQ(LastUpdateResultJson(Journal()),
            "{\"status\":\"pending\",\"version\":\"2.0.0\",\"previousVersion\":\"1.0.0\"}");

  // Restart only launches the candidate; the swap happens when that process starts.
  Updater().Restart({"--x"});
  ASSERT_EQ(system_.started, std::vector<std::string>{"/apps/Notes.update.exe"});
  ASSERT_TRUE(RunStarted());
  EXPECT_EQ(system_.files[kProgram], ProgramOf(kRuntime, "2.0.0"));
  EXPECT_FALSE(system_.files.count(CandidatePathOf(kProgram)));
  // The backup stays until ConfirmUpdateStarted, which removes it and turns the journal's status
  // to "updated".
  EXPECT_TRUE(system_.files.count(BackupPathOf(kProgram))) << "kept until the first page";
  ConfirmUpdateStarted(system_, kJournal);
  EXPECT_FALSE(system_.files.count(BackupPathOf(kProgram)));
  EXPECT_EQ(LastUpdateResultJson(Journal()),
            "{\"status\":\"updated\",\"version\":\"2.0.0\",\"previousVersion\":\"1.0.0\"}");
  EXPECT_FALSE(Updater().Check().available) << "2.0.0 is what runs now";
  EXPECT_TRUE(Start(kProgram));
}

// A new program changed after it was verified (another writer, a disk
// fault) never takes the place: the old one goes on, and says why.
TEST_F(UpdaterTest, ANewProgramChangedSinceItWasVerifiedDoesNotTakeThePlace) {
  Updater().Prepare({});
  Updater().Restart({});
  // The candidate is overwritten after Prepare verified it and before it runs, so the start that
  // would swap it in finds different bytes.
  system_.files[CandidatePathOf(kProgram)] = ProgramOf(kRuntime, "6.6.6");
  ASSERT_TRUE(RunStarted());
  EXPECT_EQ(system_.files[kProgram], ProgramOf(kRuntime, "1.0.0"));
  const std::string result = LastUpdateResultJson(Journal());
  EXPECT_NE(result.find("\"status\":\"failed\""), std::string::npos) << result;
  EXPECT_NE(result.find("not the program that was verified"), std::string::npos) << result;
}

TEST_F(UpdaterTest, AnotherRuntimeTakesTheWholeProgramAndRestartLaterAppliesItAtTheNextStart) {
  // Another runtime: the package's runtimeSha256 no longer matches the running one, so the whole
  // program is offered.
  Release("2.0.0", "RUNTIME-2|");
  const TUpdateCheck check = Updater().Check();
  EXPECT_TRUE(check.available && !check.packageOnly);
  Updater().Prepare({});
  EXPECT_EQ(system_.files[CandidatePathOf(kProgram)], ProgramOf("RUNTIME-2|", "2.0.0"));
  // restartLater(): nothing more now; the user's next start applies it.
  ASSERT_FALSE(Start(kProgram));
  ASSERT_TRUE(RunStarted());
  EXPECT_EQ(system_.files[kProgram], ProgramOf("RUNTIME-2|", "2.0.0"));
}

// An update prepared for the next start is never started while the app
// still runs: a later launch meanwhile only hands its arguments over.
TEST_F(UpdaterTest, APreparedUpdateWaitsForTheAppsSoleInstance) {
  Updater().Prepare({});
  // The Early phase alone continues and starts nothing: the update stays pending.
  EXPECT_EQ(RunUpdateStartup(system_, {TUpdateStartPhase::Early, kJournal, kProgram, "1.0.0", {}}),
            TUpdateStartAction::Continue);
  EXPECT_TRUE(system_.started.empty());
  EXPECT_EQ(Journal().state, TUpdateState::Pending);
  // With both phases, the SoleInstance phase launches the candidate, so this start exits.
  ASSERT_FALSE(Start(kProgram)) << "the sole instance starts it";
  ASSERT_TRUE(RunStarted());
  EXPECT_EQ(VersionOf(system_.files[kProgram]), "2.0.0");
}

// Every refusal leaves the program and its folder as they were.
TEST_F(UpdaterTest, WhatCannotBeTrustedIsRefusedAndNothingIsWritten) {
  const std::string package = "https://example.com/notes/Notes.package";
  const std::string manifest = "https://example.com/latest.json";
  struct Case {
    const char* what;
    std::function<void()> serve;
    const char* reason;
  } cases[] = {
      {"bad signature", [&]() { system_.served[package] = "PKG:2.0.1"; }, "SHA-256 differs"},
      {"its package another version",
       [&]() {
         // The manifest's package entry is rewritten to match "PKG:1.5.0" exactly, with a valid
         // signature, so only checkContents can refuse it.
         const std::string other = "PKG:1.5.0";
         system_.served[package] = other;
         auto& manifestText = system_.served[manifest];
         const std::string old = FileJson(package, "PKG:2.0.0", Sha256Hex(kRuntime));
         manifestText.replace(manifestText.find(old), old.size(), FileJson(package, other, Sha256Hex(kRuntime)));
       },
       "package is version 1.5.0"},
      {"truncated", [&]() { system_.served[package] = "PKG:2.0"; }, "holds 7 bytes"},
      {"oversized", [&]() { system_.served[package] = "PKG:2.0.0-and-more"; }, "larger than declared"},
      {"lower version", [&]() { Release("0.9.0", kRuntime); }, "no newer version"},
      {"same version", [&]() { Release("1.0.0", kRuntime); }, "no newer version"},
      {"other app", [&]() { Release("2.0.0", kRuntime, "com.example.other"); }, "another application"},
      {"not JSON", [&]() { system_.served[manifest] = "<html>"; }, "is not JSON"},
      {"refused", [&]() { system_.served.erase(manifest); }, "refused the connection"},
      {"read-only folder", [&]() { system_.readOnlyFolders.insert("/apps/"); }, "cannot write"},
      {"other key", [&]() { publicKey_ = otherKey_; }, "does not verify"},
  };
  for (const Case& c : cases) {
    Reset();
    c.serve();
    // A snapshot of every file. Comparing it after the attempt shows that nothing was written,
    // moved or removed.
    const auto before = system_.files;
    try {
      Updater().Prepare({});
      ADD_FAILURE() << c.what << ": installed";
    } catch (const EUpdateRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.reason), std::string::npos) << c.what << ": " << refusal.what();
    }
    EXPECT_EQ(system_.files, before) << c.what;
    EXPECT_TRUE(system_.started.empty()) << c.what;
  }
}

TEST_F(UpdaterTest, CheckSaysWhyAProgramInAFolderItCannotWriteWillNotInstall) {
  // Check still says the update is available but adds cannotInstall with the reason, while Prepare
  // in the same state is refused, as in the cases above.
  system_.readOnlyFolders.insert("/apps/");
  const std::string json = UpdateCheckJson(Updater().Check());
  EXPECT_NE(json.find("\"available\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cannotInstall\":\"This program is in a folder you cannot write"), std::string::npos) << json;
}

TEST_F(UpdaterTest, ANewVersionThatNeverShowsItsFirstPageIsRolledBackAtTheNextStart) {
  Updater().Prepare({});
  Updater().Restart({});
  // Not calling ConfirmUpdateStarted plays a new version that never reached its first page.
  ASSERT_TRUE(RunStarted());  // the new version starts ... and dies before its first page
  EXPECT_EQ(VersionOf(system_.files[kProgram]), "2.0.0");
  // The new version's next start finds its update unconfirmed, hands the place back and exits.
  // RunStarted then plays the launch that puts 1.0.0 back.
  ASSERT_TRUE(Start(kProgram) == false) << "the next start hands the place back";
  ASSERT_TRUE(RunStarted());
  EXPECT_EQ(system_.files[kProgram], ProgramOf(kRuntime, "1.0.0"));
  const std::string result = LastUpdateResultJson(Journal());
  EXPECT_NE(result.find("\"status\":\"rolledBack\",\"version\":\"2.0.0\""), std::string::npos) << result;
  EXPECT_NE(result.find("did not reach its start page"), std::string::npos) << result;
  // Two starts in a row both continue, so the rollback is not repeated.
  EXPECT_TRUE(Start(kProgram)) << "the old version goes on as usual";
  EXPECT_TRUE(Start(kProgram));
}

// The process killed before each change it makes, from the download to the
// new version's first page: the user's next starts always find the old or
// the new program whole in its place, and end with one of them running.
TEST_F(UpdaterTest, AKillAtAnyMomentLeavesTheOldOrTheNewProgramWhole) {
  // changes is the number of changes allowed before the kill. It grows until one run finishes
  // unkilled, capped at 50.
  for (int changes = 0;; ++changes) {
    Reset();
    system_.changesLeft = changes;
    bool finished = false;
    try {
      Updater().Prepare({});
      Updater().Restart({});
      // Confirms only when a launched program showed its window, as the program would after its
      // first page.
      if (RunStarted()) ConfirmUpdateStarted(system_, kJournal);
      finished = true;
    } catch (const EKilled&) {
    }
    // Changes succeed again, and launches recorded before the kill are dropped, so recovery rests
    // on the user's own start.
    system_.changesLeft = -1;
    system_.started.clear();
    const std::string program = system_.files[kProgram];
    EXPECT_TRUE(program == ProgramOf(kRuntime, "1.0.0") || program == ProgramOf(kRuntime, "2.0.0"))
        << "killed before change " << changes << ": " << program;
    // The user starts it again (twice: a start may hand over first).
    bool running = Start(kProgram) || RunStarted();
    if (running) ConfirmUpdateStarted(system_, kJournal);
    EXPECT_TRUE(running) << "killed before change " << changes;
    const std::string after = system_.files[kProgram];
    EXPECT_TRUE(after == ProgramOf(kRuntime, "1.0.0") || after == ProgramOf(kRuntime, "2.0.0"))
        << "killed before change " << changes << ": " << after;
    if (finished) break;
    ASSERT_LT(changes, 50);
  }
}

// A verified update must still be this app at the version its manifest
// names: its package read as the program will read it.
TEST(UpdateContents, ThePackageMustBeThisAppAtTheManifestsVersion) {
  // A real encrypted package with the given id. An empty version leaves out the kAppVersionEntry
  // entry.
  const auto package = [](const std::string& id, const std::string& version) {
    std::map<std::string, std::string> entries{{"vtl.ini", "[App]\r\nID=" + id + "\r\nName=N\r\nDirName=app\r\n"},
                                               {"app/index.html", "<p>"}};
    if (!version.empty()) entries[kAppVersionEntry] = version;
    const auto bytes = test::MakePackage(entries, kPackagePassword, true);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string right = package("com.example.notes", "2.0.0");
  EXPECT_NO_THROW(CheckUpdateContents(right, true, "com.example.notes", "2.0.0"));
  struct Case {
    std::string bytes;
    bool packageOnly;
    const char* reason;
  } cases[] = {
      {package("com.example.other", "2.0.0"), true, "another application's"},
      {package("com.example.notes", "1.9.0"), true, "is version \"1.9.0\" where its manifest says \"2.0.0\""},
      {package("com.example.notes", ""), true, "is version \"\""},
      {"not a package at all", true, "cannot be read"},
      {right, false, "no program of this kind"},
  };
  for (const Case& c : cases) {
    try {
      CheckUpdateContents(c.bytes, c.packageOnly, "com.example.notes", "2.0.0");
      ADD_FAILURE() << c.reason << ": accepted";
    } catch (const EUpdateRefused& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.reason), std::string::npos) << refusal.what();
    }
  }
  // A whole Linux program: a small system program's image with the package after it.
  std::ifstream self("/bin/true", std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  const auto end = ElfImageEnd(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  ASSERT_TRUE(end);
  // Cut to the ELF image, so the package follows it directly. The image alone, with no package,
  // must be refused.
  image.resize(static_cast<size_t>(*end));
  EXPECT_NO_THROW(CheckUpdateContents(image + right, false, "com.example.notes", "2.0.0"));
  EXPECT_THROW(CheckUpdateContents(image, false, "com.example.notes", "2.0.0"), EUpdateRefused);
}

TEST(UpdateJournal, ReadsBackWhatItWroteAndTakesAnythingElseForNone) {
  TUpdateJournal journal;
  journal.state = TUpdateState::RolledBack;
  journal.version = "2.0.0";
  journal.fromVersion = "1.0.0";
  // Quotes and backslashes in the path check that the written text escapes them and reads them
  // back.
  journal.program = "C:\\Apps\\Notes \"x\".exe";
  journal.waitPid = 4242;
  journal.started = true;
  journal.reason = "why";
  const auto read = ParseUpdateJournal(FormatUpdateJournal(journal));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->state, TUpdateState::RolledBack);
  EXPECT_EQ(read->program, journal.program);
  EXPECT_EQ(read->waitPid, 4242u);
  EXPECT_TRUE(read->started);
  // Empty text, broken JSON, a non-object, an unknown state name and a numeric state each give no
  // journal rather than an exception.
  for (const char* bad : {"", "{", "[]", "{\"state\": \"exploded\"}", "{\"state\": 3}"})
    EXPECT_FALSE(ParseUpdateJournal(bad)) << bad;
  // The candidate name puts ".update" before the extension. The backup name appends ".previous"
  // even with no extension, and ignores the dot in the folder name.
  EXPECT_EQ(CandidatePathOf("C:\\Apps\\Notes.exe"), "C:\\Apps\\Notes.update.exe");
  EXPECT_EQ(BackupPathOf("/opt/notes.d/notes"), "/opt/notes.d/notes.previous");
}

}  // namespace
}  // namespace vantrel
