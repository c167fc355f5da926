/*
 * Turns each web message from the application's own page into a bridge call and answers it through
 * the browser form. HandleWebMessage checks the page, parses the call and hands its number to
 * Dispatch. Dispatch runs the built-in commands here and passes every other number to ExecService,
 * where the Allow list, the updater, the desktop calls and the native services take it in turn.
 * Dialogs are queued through ShowLater and shown one at a time from the message loop, and
 * FRunningCommands counts every call or queued dialog until its work has ended. Paths named by the
 * page go through ReadPath, which applies the FileScope rules that SetServices builds from the
 * configuration.
 */
#include "shared/bridge/browser_external_module.h"

#include <map>

#include "shared/config/config_keys.h"
#include "shared/base/json_quote.h"
#include "shared/bridge/bridge_files.h"
#include "shared/bridge/bridge_functions.h"
#include "shared/hosting/browser_form_core.h"
#include "shared/config/mem_ini_file.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// Replies already in JSON form (a quoted string), posted as the failed call's result when the path
// argument is empty.
constexpr char16_t kMissingFilePath[] = u"\"Missing filePath\"";
constexpr char16_t kMissingDirPath[] = u"\"Missing dirPath\"";
// BooleanText hands these out as JSON literals for reply results.
constexpr char16_t kTrue[] = u"true";
constexpr char16_t kFalse[] = u"false";

const char16_t* BooleanText(bool value) { return value ? kTrue : kFalse; }

// JSON string content without its quotation marks.
ustring JsonStringContent(const ustring& text) {
  const ustring quoted = TStrUtils::StringToJsonString(text);
  // StringToJsonString returns the text quoted and escaped, and dropping the first and last
  // characters keeps the escapes: for the text say "hi" the quoted form is "say \"hi\"" and the
  // returned content is say \"hi\".
  return quoted.substr(1, quoted.size() - 2);
}
}  // namespace

// Values 0 to 5 map straight onto TFormBorderStyle in declaration order; anything else, such as -1
// or 7 from a hand-edited WindowBorder, falls back to Sizeable.
TFormBorderStyle BorderStyleFromConfig(int value) {
  return value >= 0 && value <= 5 ? static_cast<TFormBorderStyle>(value) : TFormBorderStyle::Sizeable;
}

namespace {
// Builds a JSON array with one entry per posted object: a quoted UTF-8 path, or null where the
// object was no file. The comma goes before every entry but the first, known by json still holding
// only the opening bracket; for {"/tmp/a", none} the result is ["/tmp/a",null].
std::string PathsJson(const std::vector<std::optional<ustring>>& paths) {
  std::string json = "[";
  for (const auto& path : paths) {
    if (json.size() > 1) json += ",";
    json += path ? JsonQuoteUtf8(Utf16ToUtf8(*path)) : "null";
  }
  return json + "]";
}
}  // namespace

namespace {
// The permission groups served by TDesktopCalls; ExecService uses this to refuse them with a clear
// message when no desktop calls were set, instead of passing them on to the native services.
bool IsDesktopGroup(TPermissionGroup group) {
  using G = TPermissionGroup;
  return group == G::Tray || group == G::Menu || group == G::Notifications || group == G::Shortcuts ||
         group == G::Autostart;
}
}  // namespace

// FServices starts with an empty setup so that ExecService always has an object to run before
// SetServices replaces it.
TBrowserExternalModule::TBrowserExternalModule(IBridgePlatform& platform)
    : FPlatform(platform), FServices(std::make_unique<TNativeServices>(TNativeServicesSetup{})) {}

TBrowserExternalModule::~TBrowserExternalModule() = default;

void TBrowserExternalModule::HandleWebMessage(const ustring& source, const ustring& asString, std::string utf8Json,
                                              std::vector<std::optional<ustring>> files) {
  // Cleared first so that LastCallError only describes the message being handled now.
  FLastCallError.clear();
  // In design mode a click inside the page arrives as this plain message and only moves focus to
  // the page; it is no call and gets no reply.
  if (IsDesignMode() && asString == kBrowserClickedMessage) {
    if (FBrowserForm) FBrowserForm->FocusPage();
    return;
  }
  // Native services are for the application's own pages only: a page it
  // navigated to elsewhere is ignored like an unreadable call.
  // Judged by the page's address and by the document's as it loaded.
  if (!FAppOrigins.IsAppPage(source) || (FBrowserForm && !FBrowserForm->ShowsAppDocument())) {
    // Returns before CommandStarted, so a refused page never changes the running-command count.
    FLastCallError = "Message from a page that is not the application's own: " + Utf16ToUtf8(source);
    return;
  }
  // A command may wait for a dialog whose message loop delivers other
  // events (a close among them): the owner waits for OnCommandsFinished.
  CommandStarted();
  // Found before the text is parsed (in place): a call whose text cannot be
  // read is still refused to the page that waits for it.
  const std::optional<ustring> foundUuid = FindCallUuid(utf8Json);
  try {
    const TBridgeMessage message(std::move(utf8Json));
    // An unreadable call whose identifier was found gets an error reply and ends its count here;
    // without a found identifier the code goes on to read the fields, and whatever that throws is
    // caught below and left unanswered.
    if (!message.Readable() && foundUuid) {
      FLastCallError = message.Problem();
      PostErrorResponse(*foundUuid, Utf8ToUtf16(JsonQuoteUtf8("The call cannot be read: " + FLastCallError)));
      return CommandEnded();
    }
    const TBridgeObject root = message.Root();
    const ustring idText = root.ReadRequiredText(u"id");
    const ustring uuid = root.ReadRequiredText(u"uuid");
    const TBridgeObject data = root.ReadRequiredObject(u"data");
    // An id text that is not a 32-bit integer is dropped without reply; any number that is one
    // reaches Dispatch.
    if (const auto id = BridgeTextToInt32(idText)) Dispatch(*id, uuid, data, files);
  } catch (const std::exception& error) {
    // Nothing may reach the browser: the call stays unanswered.
    FLastCallError = error.what();
  } catch (...) {
    FLastCallError = "Unknown error";
  }
  // Reached on every path after CommandStarted except the early return above, which ends its own
  // count, so each call is counted once; a command that queued a dialog stays counted through
  // ShowLater's own CommandStarted.
  CommandEnded();
}

void TBrowserExternalModule::CommandEnded() {
  // Raises OnCommandsFinished only when the count falls to zero, that is after the last running
  // call and the last queued dialog have ended.
  if (--FRunningCommands == 0 && FOnCommandsFinished) FOnCommandsFinished(this);
}

void TBrowserExternalModule::ShowLater(std::function<void()> show) {
  // Each queued dialog adds its own count, taken back in ShowNextDialog after the dialog returns.
  CommandStarted();
  FPendingDialogs.push_back(std::move(show));
  // Only the first dialog queued while none is showing schedules ShowNextDialog; with one showing,
  // ShowNextDialog schedules the next itself, and with others queued a run is already scheduled.
  if (FDialogShowing || FPendingDialogs.size() > 1) return;
  // The weak copy of FAlive lets the posted work see that the module was destroyed before the
  // message loop ran it, and then do nothing.
  std::weak_ptr<bool> alive = FAlive;
  FPlatform.RunLater([this, alive] {
    if (!alive.expired()) ShowNextDialog();
  });
}

void TBrowserExternalModule::ShowNextDialog() {
  // Guards against a second scheduled run, or one whose queue is already empty.
  if (FDialogShowing || FPendingDialogs.empty()) return;
  // Set while show runs, because a dialog's own message loop can deliver new messages that call
  // ShowLater; those are only queued.
  FDialogShowing = true;
  // The entry leaves the queue before it runs, so a call queued from inside its message loop lands
  // behind it.
  std::function<void()> show = std::move(FPendingDialogs.front());
  FPendingDialogs.pop_front();
  // A throwing dialog only leaves its text in LastCallError; the flag and the count below are
  // still reset so the queue keeps moving.
  try {
    show();
  } catch (const std::exception& error) {
    FLastCallError = error.what();
  } catch (...) {
    FLastCallError = "Unknown error";
  }
  FDialogShowing = false;
  // The next one after this one's loop has ended, from the message loop.
  if (!FPendingDialogs.empty()) {
    std::weak_ptr<bool> alive = FAlive;
    FPlatform.RunLater([this, alive] {
      if (!alive.expired()) ShowNextDialog();
    });
  }
  CommandEnded();
}

void TBrowserExternalModule::Dispatch(int32_t id, const ustring& uuid, const TBridgeObject& data,
                                      const std::vector<std::optional<ustring>>& files) {
  using F = TBridgeFunction;
  // The number is cast without a range check; any number without a case here goes to ExecService,
  // which decides.
  switch (static_cast<F>(id)) {
    case F::Hello:
      return ExecHello(uuid);
    case F::IsRuntime:
      return ExecIsRuntime(uuid);
    case F::OpenFile:
      return ExecOpenFile(uuid, data);
    case F::SaveFile:
      return ExecSaveFile(uuid, data);
    case F::FileExists:
      return ExecFileExists(uuid, data);
    case F::FileDelete:
      return ExecDeleteFile(uuid, data);
    case F::WriteTextFile:
      return ExecWriteTextFile(uuid, data);
    case F::DirExists:
      return ExecDirExists(uuid, data);
    case F::DeleteDir:
      return ExecDeleteDir(uuid, data);
    case F::GetTempDir:
      return ExecGetTempDir(uuid);
    case F::GetUserDocumentsDir:
      return ExecGetUserDocumentsDir(uuid);
    case F::GetUserDesktopDir:
      return ExecGetUserDesktopDir(uuid);
    case F::AppClose:
      return ExecAppClose(uuid);
    case F::InFullscreen:
      return ExecInFullscreen(uuid);
    case F::EnterFullscreen:
      return ExecEnterFullscreen(uuid);
    case F::ExitFullscreen:
      return ExecExitFullscreen(uuid);
    case F::GetArgs:
      // Answered directly from the arguments given by SetProgramArguments.
      return PostSuccessResponse(uuid, Utf8ToUtf16(ArgumentsJson(FProgramArguments)));
    case F::FilePaths:
      // Reports the paths handed with this message's File objects, in posting order.
      return PostSuccessResponse(uuid, Utf8ToUtf16(PathsJson(files)));
    case F::SelectFolder:
      return ExecSelectFolder(uuid, data);
    case F::MessageDialog:
      return ExecMessageBox(uuid, data, false);
    case F::ConfirmDialog:
      return ExecMessageBox(uuid, data, true);
    default:
      return ExecService(static_cast<F>(id), uuid, data);
  }
}

void TBrowserExternalModule::SetServices(IBridgeServices* services, const ustring& appDataFolder) {
  // Rebuilt on each call, so ConfigProblems shows only what the current configuration holds.
  FConfigProblems.clear();
  // Without a project INI both Allow and FileScope read as empty text, which the parsers get as
  // is.
  const ustring allow = FProjectINI ? ConfigText(*FProjectINI, "Allow") : ustring();
  std::vector<ustring> unknown;
  // Unknown group names are collected, not fatal: each becomes one ConfigProblems entry and the
  // rest of the list still applies.
  FAllow = TAllowList::Parse(allow, &unknown);
  for (const ustring& name : unknown) FConfigProblems.push_back(u"unknown group in Allow: " + name);
  // Names a FileScope entry may use for these folders; the values are taken now, so later changes
  // of the platform's folders are not seen.
  const std::map<ustring, ustring> variables = {
      {u"APPDATA", appDataFolder},
      {u"DOCUMENTS", FPlatform.GetUserDocumentsDirPath()},
      {u"DESKTOP", FPlatform.GetUserDesktopDirPath()},
      {u"TEMP", FPlatform.GetTempDirPath()},
      {u"APP", AppFolder()},
  };
  const ustring scope = FProjectINI ? ConfigText(*FProjectINI, "FileScope") : ustring();
  // TFileScope::Parse appends its own problems to FConfigProblems, after those of Allow.
  FPathRules = TPathRules(services, TFileScope::Parse(scope, variables, &FConfigProblems));
  TNativeServicesSetup setup;
  setup.services = services;
  setup.window = FMainForm;
  setup.appFolder = AppFolder();
  setup.appDataFolder = appDataFolder;
  setup.paths = &FPathRules;
  // The transfers need the services to read and write files; without services, FTransfers is not
  // rebuilt here.
  if (services) {
    FTransfers = std::make_unique<TFileTransfers>(*services, FPathRules.UseCheck());
    // The transfers ask for a page's address through the browser engine while a form exists, and
    // keep the given address otherwise.
    FTransfers->SetPageAddressOf([this](const ustring& address) {
      return FBrowserForm ? FBrowserForm->Engine().PageAddressOf(address) : address;
    });
  }
  setup.transfers = FTransfers.get();
  // Replaces the previous native services; the setup points at FPathRules and FTransfers, which
  // are declared before FServices and so are destroyed after it.
  FServices = std::make_unique<TNativeServices>(std::move(setup));
}

bool TBrowserExternalModule::DeliverSecondLaunch(const TLaunch& launch) {
  // Only the app's own page learns what the user launched it with.
  return PostAppEvent(SecondInstanceEventJson(launch));
}

bool TBrowserExternalModule::PostAppEvent(const std::string& json) {
  // Both the current address and whether the shown document is the application's own are checked,
  // the same two tests HandleWebMessage applies to incoming calls.
  if (!FBrowserForm || !FAppOrigins.IsAppPage(FBrowserForm->PageAddress()) || !FBrowserForm->ShowsAppDocument())
    return false;
  return FBrowserForm->PostToPage(Utf8ToUtf16(json));
}

std::optional<TResourceAnswer> TBrowserExternalModule::AnswerTransfer(const TServiceRequest& request) {
  // Until SetServices was called with services there are no transfers, and every request is left
  // to other handlers.
  if (!FTransfers) return std::nullopt;
  return FTransfers->Answer(request, FAppOrigins);
}

void TBrowserExternalModule::ExecUpdater(TBridgeFunction function, const ustring& uuid) {
  // Refused with the stored reason, quoted as a JSON string.
  if (!FUpdater) return PostErrorResponse(uuid, Utf8ToUtf16(JsonQuoteUtf8(FUpdaterOff)));
  const std::weak_ptr<bool> alive = FAlive;
  // The updater answers later through this callback; the reply is posted only if the module still
  // exists, and the wait is not counted as a running command.
  FUpdater->Run(function, [this, alive, uuid](bool success, const std::string& json) {
    if (!alive.expired()) PostResponse(uuid, Utf8ToUtf16(json), success);
  });
}

void TBrowserExternalModule::ExecService(TBridgeFunction function, const ustring& uuid, const TBridgeObject& data) {
  const TPermissionGroup group = GroupOf(function);
  // The Allow list is consulted before anything runs, so a refused group never reaches the
  // updater, the desktop calls or the services.
  if (!FAllow.Allows(group)) return PostErrorResponse(uuid, TStrUtils::StringToJsonString(RefusalText(group)));
  if (group == TPermissionGroup::Updater) return ExecUpdater(function, uuid);
  std::string answer;
  try {
    // Desktop calls get the first try; their Run returns false for a function they do not serve,
    // and control falls through to the services.
    if (FDesktop && FDesktop->Run(function, data, answer)) return PostSuccessResponse(uuid, Utf8ToUtf16(answer));
    if (!FDesktop && IsDesktopGroup(group)) throw ECallFailed("This program has no desktop services");
    // A number no service knows gets no reply at all, so the page's promise stays pending.
    if (!FServices->Run(function, data, answer)) return;  // not a bridge function: ignored
  } catch (const ECallFailed& failure) {
    return PostErrorResponse(uuid, Utf8ToUtf16(JsonQuoteUtf8(failure.what())));
  }
  PostSuccessResponse(uuid, Utf8ToUtf16(answer));
}

void TBrowserExternalModule::ExecSelectFolder(const ustring& uuid, const TBridgeObject& data) {
  // The title is copied now because the call's argument object lives in HandleWebMessage's
  // message, which is gone when the queued dialog runs.
  const ustring title = data.ReadOptionalText(u"title", u"Select folder");
  ShowLater([this, uuid, title] {
    const auto chosen = FPlatform.ShowFolderDialog(title);
    // A cancelled dialog answers with an empty string, still as a success.
    PostSuccessResponse(uuid, chosen ? TStrUtils::StringToJsonString(*chosen) : ustring(u"\"\""));
  });
}

void TBrowserExternalModule::ExecMessageBox(const ustring& uuid, const TBridgeObject& data, bool confirm) {
  const ustring text = data.ReadOptionalText(u"text");
  ShowLater([this, uuid, text, confirm] {
    const bool ok = FPlatform.ShowMessageBox(text, confirm);
    // Replies ok or cancel as a JSON string, from ShowMessageBox's result.
    PostSuccessResponse(uuid, ok ? u"\"ok\"" : u"\"cancel\"");
  });
}

ustring TBrowserExternalModule::ReplyText(const ustring& uuid, const ustring& result, bool success) {
  // The identifier is escaped so that no identifier can break the reply.
  return u"{\"uuid\": \"" + JsonStringContent(uuid) + u"\", \"success\": " + BooleanText(success) + u", \"result\": " +
         result + u"}";
}

void TBrowserExternalModule::PostResponse(const ustring& uuid, const ustring& result, bool success) {
  // A lost reply is not retried.
  if (FBrowserForm) FBrowserForm->PostToPage(ReplyText(uuid, result, success));
}

// Empty before a browser form is set.
ustring TBrowserExternalModule::AppFolder() const { return FBrowserForm ? FBrowserForm->AppDirPath() : ustring(); }

bool TBrowserExternalModule::ReadPath(const ustring& uuid, const TBridgeObject& data, const char16_t* name,
                                      const char16_t* missingReply, ustring& path) {
  // An absent argument reads as empty and is treated like a missing one.
  const ustring given = data.ReadOptionalText(name);
  if (given.empty()) {
    PostErrorResponse(uuid, missingReply);
    return false;
  }
  // Without a FileScope the path is only resolved against the app folder, not checked.
  if (!FPathRules.HasScope()) {
    path = ResolveBridgePath(given, AppFolder());
    return true;
  }
  try {
    // With a scope, Resolve throws ECallFailed for a path it refuses; the refusal text is posted
    // as the error and the caller stops.
    path = FPathRules.Resolve(given, AppFolder());
  } catch (const ECallFailed& refused) {
    PostErrorResponse(uuid, Utf8ToUtf16(JsonQuoteUtf8(refused.what())));
    return false;
  }
  return true;
}

void TBrowserExternalModule::ExecHello(const ustring& uuid) {
  // Answers kVersion as a JSON string.
  PostSuccessResponse(uuid, u"\"" + ustring(kVersion) + u"\"");
}

void TBrowserExternalModule::ExecIsRuntime(const ustring& uuid) {
  // Runtime means an executable archive is set; without one the bridge is in design mode.
  PostSuccessResponse(uuid, BooleanText(!IsDesignMode()));
}

void TBrowserExternalModule::ExecOpenFile(const ustring& uuid, const TBridgeObject& data) {
  ExecFileDialog(TFileDialogKind::Open, FFileOpenDialog, u"Open file", uuid, data);
}

void TBrowserExternalModule::ExecSaveFile(const ustring& uuid, const TBridgeObject& data) {
  ExecFileDialog(TFileDialogKind::Save, FFileSaveDialog, u"Save file", uuid, data);
}

void TBrowserExternalModule::ExecFileDialog(TFileDialogKind kind, TFileDialogSettings& dialog,
                                            const ustring& defaultTitle, const ustring& uuid,
                                            const TBridgeObject& data) {
  // The settings object is the module's member, shared by every call of this kind and readable
  // through FileOpenDialog or FileSaveDialog, so its filters are cleared before each call refills
  // them.
  dialog.Filters.clear();
  dialog.FileName = data.ReadOptionalText(u"fileName");
  dialog.Title = data.ReadOptionalText(u"title", defaultTitle);
  // "name|pattern" items separated by ";"; any other item is skipped.
  for (const ustring& item : TStrUtils::ExplodeStrings(u";", data.ReadOptionalText(u"fileTypes"))) {
    // For Text|*.txt;Notes;Images|*.png two filters are added; Notes has one part and a|b|c has
    // three, so both would be skipped.
    const TArrayStrings parts = TStrUtils::ExplodeStrings(u"|", item);
    if (parts.size() == 2) dialog.Filters.emplace_back(parts[0], parts[1]);
  }
  // Only a save dialog takes overwritePrompt; an open dialog keeps whatever value its settings
  // hold.
  if (kind == TFileDialogKind::Save) dialog.OverwritePrompt = data.ReadOptionalBoolean(u"overwritePrompt", false);
  if (kind == TFileDialogKind::Open && data.ReadOptionalBoolean(u"multiple", false)) {
    // Several files: an array of paths, empty when cancelled.
    return ShowLater([this, settings = dialog, uuid] {
      ustring list = u"[";
      for (const ustring& path : FPlatform.ShowOpenFilesDialog(settings))
        list += (list.size() > 1 ? u"," : u"") + TStrUtils::StringToJsonString(path);
      PostSuccessResponse(uuid, list + u"]");
    });
  }
  // Shown after the message handler returned; the settings are those of this call.
  ShowLater([this, kind, settings = dialog, uuid] {
    // ShowFileDialog gives nothing on cancel, answered as an empty string with success.
    const auto chosen = FPlatform.ShowFileDialog(kind, settings);
    PostSuccessResponse(uuid, chosen ? TStrUtils::StringToJsonString(*chosen) : ustring(u"\"\""));
  });
}

void TBrowserExternalModule::ExecPathTest(const ustring& uuid, const TBridgeObject& data, TPathArgument argument,
                                          const std::function<bool(const ustring& path)>& act) {
  const bool isFile = argument == TPathArgument::File;
  ustring path;
  // ReadPath has already posted its reply when it returns false.
  if (!ReadPath(uuid, data, isFile ? u"filePath" : u"dirPath", isFile ? kMissingFilePath : kMissingDirPath, path))
    return;
  // A wildcard or NUL would reach more than the one file or folder named;
  // and a command for files never acts on a folder, nor one for folders
  // on a file.
  const auto isKind = isFile ? &IBridgePlatform::FileExists : &IBridgePlatform::DirectoryExists;
  // The short-circuit order matters: act, which deletes, runs only for a plain path that exists as
  // the right kind; every failed test is a success reply with false, not an error.
  PostSuccessResponse(uuid, BooleanText(IsPlainPagePath(path) && (FPlatform.*isKind)(path) && (!act || act(path))));
}

void TBrowserExternalModule::ExecFileExists(const ustring& uuid, const TBridgeObject& data) {
  // No act: the reply is only whether a plain file exists.
  ExecPathTest(uuid, data, TPathArgument::File);
}

void TBrowserExternalModule::ExecDeleteFile(const ustring& uuid, const TBridgeObject& data) {
  // Replies with the result of RemoveFile under the current path check.
  ExecPathTest(uuid, data, TPathArgument::File,
               [this](const ustring& path) { return FPlatform.RemoveFile(path, FPathRules.UseCheck()); });
}

void TBrowserExternalModule::ExecWriteTextFile(const ustring& uuid, const TBridgeObject& data) {
  ustring path;
  if (!ReadPath(uuid, data, u"filePath", kMissingFilePath, path)) return;
  // Unlike ExecPathTest, a path that is not plain is an error reply naming the path.
  if (!IsPlainPagePath(path)) {
    return PostErrorResponse(uuid, TStrUtils::StringToJsonString(u"Cannot create file \"" + path + u"\". " +
                                                                 FPlatform.InvalidPathMessage()));
  }
  const ustring folder = FolderOfFilePath(path);
  const TPathCheck check = FPathRules.UseCheck();
  // Missing parent folders are created first under the same check; a bare file name has no folder
  // part and skips this.
  if (!folder.empty()) FPlatform.ForceDirectories(folder, check);
  const std::string bytes = TextFileBytes(data.ReadOptionalUtf8(u"contents"));
  const TWriteFileResult written = FPlatform.WriteWholeFile(path, bytes, check);
  // Each status posts its own reply: the create failure names the path, the write failure gives
  // only the system's text.
  switch (written.Status) {
    case TWriteFileStatus::Written:
      return PostSuccessResponse(uuid, kTrue);
    case TWriteFileStatus::CannotCreate:
      return PostErrorResponse(
          uuid, TStrUtils::StringToJsonString(u"Cannot create file \"" + path + u"\". " + written.SystemMessage));
    case TWriteFileStatus::WriteFailed:
      return PostErrorResponse(uuid, TStrUtils::StringToJsonString(written.SystemMessage));
  }
}

void TBrowserExternalModule::ExecDirExists(const ustring& uuid, const TBridgeObject& data) {
  ExecPathTest(uuid, data, TPathArgument::Folder);
}

void TBrowserExternalModule::ExecDeleteDir(const ustring& uuid, const TBridgeObject& data) {
  ExecPathTest(uuid, data, TPathArgument::Folder,
               [this](const ustring& path) { return FPlatform.DeleteDirectory(path, FPathRules.UseCheck()); });
}

void TBrowserExternalModule::ExecGetTempDir(const ustring& uuid) {
  PostSuccessResponse(uuid, TStrUtils::StringToJsonString(FPlatform.GetTempDirPath()));
}

void TBrowserExternalModule::ExecGetUserDocumentsDir(const ustring& uuid) {
  PostSuccessResponse(uuid, TStrUtils::StringToJsonString(FPlatform.GetUserDocumentsDirPath()));
}

void TBrowserExternalModule::ExecGetUserDesktopDir(const ustring& uuid) {
  PostSuccessResponse(uuid, TStrUtils::StringToJsonString(FPlatform.GetUserDesktopDirPath()));
}

void TBrowserExternalModule::ExecAppClose(const ustring&) {
  // No reply is posted; whether and how the app closes is left to the handler.
  if (FOnAppCloseRequest) FOnAppCloseRequest(this);
}

void TBrowserExternalModule::ExecInFullscreen(const ustring& uuid) {
  // Reports the flag, which SetInFullscreen can also set, rather than asking the window.
  PostSuccessResponse(uuid, BooleanText(FInFullscreen));
}

void TBrowserExternalModule::ExecEnterFullscreen(const ustring&) {
  // In design mode only a message is queued; neither fullscreen command posts a reply.
  if (IsDesignMode()) {
    return ShowLater([this] { FPlatform.ShowMessage(u"Calls to vtl.app.enterFullscreen() works only at runtime."); });
  }
  // Already fullscreen: a repeated call changes nothing.
  if (FInFullscreen) return;
  FInFullscreen = true;
  if (FMainForm) {
    FMainForm->SetBorderStyle(TFormBorderStyle::None);
    FMainForm->SetWindowState(TWindowState::Maximized);
  }
}

void TBrowserExternalModule::ExecExitFullscreen(const ustring&) {
  if (IsDesignMode()) {
    return ShowLater([this] { FPlatform.ShowMessage(u"Calls to vtl.app.exitFullscreen() works only at runtime."); });
  }
  // Not fullscreen: nothing to restore.
  if (!FInFullscreen) return;
  FInFullscreen = false;
  if (FMainForm) {
    FMainForm->SetWindowState(TWindowState::Normal);
    // The border comes back from the WindowBorder setting, or its default without a project INI,
    // through BorderStyleFromConfig, so an out-of-range value gives Sizeable.
    const int border = FProjectINI ? ConfigInteger(*FProjectINI, "WindowBorder") : ConfigDefaultInteger("WindowBorder");
    FMainForm->SetBorderStyle(BorderStyleFromConfig(border));
  }
}

}  // namespace vantrel
