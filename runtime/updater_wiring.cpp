/*
 * Connects the start-up values to the updater. RunUpdateStart hands control to the update start-up
 * step only when a journal file exists in the app's data folder. MakeUpdaterCalls builds the
 * page's updater calls from vtl.ini's UpdateUrl and UpdatePublicKey, the package's app version and
 * the program's own file. It checks these in order and leaves the first failing reason in
 * offReason. Texts are converted from UTF-16 to UTF-8 because the updater's types take
 * std::string.
 */
#include "runtime/updater_wiring.h"

#include "shared/config/config_keys.h"
#include "shared/config/update_config.h"
#include "shared/package/exe_utils.h"
#include "shared/update/app_version.h"

namespace vantrel {

namespace {
// Keeps the arguments' count and order, so the restart arguments match what this process was
// given.
std::vector<std::string> Utf8Args(const std::vector<ustring>& args) {
  std::vector<std::string> out;
  for (const ustring& arg : args) out.push_back(Utf16ToUtf8(arg));
  return out;
}
}  // namespace

std::string UpdateJournalPath(const TStartupValues& values) {
  return Utf16ToUtf8(values.AppDataDirPath) + "update.json";
}

TUpdateStartAction RunUpdateStart(TUpdateStartPhase phase, IUpdateSystem& system, const TStartupValues& values,
                                  const ustring& ownPath, const std::vector<ustring>& args) {
  const std::string journal = UpdateJournalPath(values);
  // Without a journal no update is under way, and start-up goes on without reading the package's
  // version.
  if (!system.FileExists(journal)) return TUpdateStartAction::Continue;
  return RunUpdateStartup(system,
                          {phase, journal, Utf16ToUtf8(ownPath), ReadAppVersion(*values.ExeZip), Utf8Args(args)});
}

std::unique_ptr<TUpdaterCalls> MakeUpdaterCalls(const TStartupValues& values, TUpdaterWiring wiring,
                                                std::string& offReason) {
  const TMemIniFile& ini = *values.ProjectINI;
  const ustring url = ConfigText(ini, "UpdateUrl");
  const ustring key = ConfigText(ini, "UpdatePublicKey");
  // Set before the first test, so each early return leaves a reason; the tests below overwrite it
  // with a more precise one.
  offReason = "The updater is off: vtl.ini sets no UpdateUrl and UpdatePublicKey";
  if (url.empty() || key.empty() || !wiring.system) return nullptr;
  // A non-empty problem text means the value is refused; the URL is judged before the key, so only
  // the URL's problem is reported when both are bad.
  if (const std::string problem = UpdateUrlProblem(url); !problem.empty()) {
    offReason = "The updater is off: UpdateUrl in vtl.ini: " + problem;
    return nullptr;
  }
  if (const std::string problem = UpdatePublicKeyProblem(key); !problem.empty()) {
    offReason = "The updater is off: UpdatePublicKey in vtl.ini: " + problem;
    return nullptr;
  }
  const std::string version = ReadAppVersion(*values.ExeZip);
  if (version.empty()) {
    offReason = "The updater is off: this program carries no app version (pack it again with vantrel-pack)";
    return nullptr;
  }

  TUpdaterCallsSetup setup;
  setup.system = wiring.system;
  setup.updater.manifestUrl = Utf16ToUtf8(url);
  setup.updater.publicKey = Utf16ToUtf8(key);
  // The running program's identity: the app identifier, the packaged version and an empty third
  // field.
  setup.updater.running = {Utf16ToUtf8(values.AppID), version, ""};
  setup.updater.programPath = Utf16ToUtf8(values.ExeUtils->ExePath());
  // The runtime's size in bytes, counted from the start of the program file.
  const uint64_t runtimeSize = values.ExeUtils->RuntimeEnd();
  IUpdateSystem* system = wiring.system;
  const std::string program = setup.updater.programPath;
  // Captures the system pointer, path and size by value, so the image is read only when asked for
  // and without touching `values`; `wiring.system` must outlive the returned calls.
  setup.updater.runtimeImage = [system, program, runtimeSize] { return system->ReadFile(program, runtimeSize); };
  setup.updater.journalPath = UpdateJournalPath(values);
  setup.updater.managedElsewhere = system->ManagedElsewhere(program);
  setup.restartArgs = Utf8Args(wiring.args);
  // The callbacks are moved out of `wiring`, which this function takes by value.
  setup.runOnUiThread = std::move(wiring.runOnUiThread);
  setup.postEvent = std::move(wiring.postEvent);
  setup.endProgram = std::move(wiring.endProgram);
  // Cleared only here, so an empty offReason always goes with non-null calls.
  offReason.clear();
  return std::make_unique<TUpdaterCalls>(std::move(setup));
}

}  // namespace vantrel
