#pragma once
// The script bridge's host side: reads each web message of the page as a
// call (function number, call identifier, argument object), runs the
// command of that number and posts the reply that settles the page's promise.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shared/base/ustring.h"
#include "shared/bridge/bridge_members.h"
#include "shared/bridge/bridge_platform.h"
#include "shared/bridge/bridge_services.h"
#include "shared/bridge/desktop_calls.h"
#include "shared/bridge/native_services.h"
#include "shared/bridge/permissions.h"
#include "shared/bridge/second_launch.h"
#include "shared/bridge/updater_calls.h"
#include "shared/base/notify_event.h"
#include "shared/hosting/page_message.h"
#include "shared/hosting/app_origin.h"

namespace vantrel {

class TBrowserFormCore;
class TMemIniFile;
class TZipArchive;

class TBrowserExternalModule {
 public:
  // The version text the bridge reports.
  static constexpr char16_t kVersion[] = u"2021.10";

  explicit TBrowserExternalModule(IBridgePlatform& platform);
  ~TBrowserExternalModule();
  TBrowserExternalModule(const TBrowserExternalModule&) = delete;
  TBrowserExternalModule& operator=(const TBrowserExternalModule&) = delete;

  IBridgeMainWindow* MainForm() const { return FMainForm; }
  void SetMainForm(IBridgeMainWindow* value) { FMainForm = value; }
  // Present: runtime mode; absent: design mode.
  TZipArchive* ExeZip() const { return FExeZip; }
  void SetExeZip(TZipArchive* value) { FExeZip = value; }
  bool InFullscreen() const { return FInFullscreen; }
  void SetInFullscreen(bool value) { FInFullscreen = value; }
  const TMemIniFile* ProjectINI() const { return FProjectINI; }
  void SetProjectINI(const TMemIniFile* value) { FProjectINI = value; }
  TBrowserFormCore* BrowserForm() const { return FBrowserForm; }
  void SetBrowserForm(TBrowserFormCore* value) { FBrowserForm = value; }
  const TNotifyEvent& OnAppCloseRequest() const { return FOnAppCloseRequest; }
  void SetOnAppCloseRequest(TNotifyEvent handler) { FOnAppCloseRequest = std::move(handler); }
  // The pages whose calls are answered (by default file:/// pages only).
  void SetAppOrigins(TAppOrigins value) { FAppOrigins = std::move(value); }

  // The services beyond the first sixteen commands, with the groups
  // vtl.ini allows (Allow) and where paths may lead (FileScope); without
  // this call they reject every call. Call it after the window, the
  // browser form and the configuration are set.
  void SetServices(IBridgeServices* services, const ustring& appDataFolder);
  // The answer to a request at the file-transfer address (readFile,
  // writeFile), none for any other address.
  std::optional<TResourceAnswer> AnswerTransfer(const TServiceRequest& request);
  // The program's own arguments (vtl.app.getArgs()).
  void SetProgramArguments(std::vector<ustring> args) { FProgramArguments = std::move(args); }
  // A second launch's arguments and folder, handed to the page as data
  // (vtl.events.onSecondInstance) when it is the app's own; false when not.
  bool DeliverSecondLaunch(const TLaunch& launch);
  // Hands an event ({"event": ...}) to the page when it is the app's own;
  // false when not.
  bool PostAppEvent(const std::string& json);
  // The updater's calls (vtl.updater.*); without it they are refused with
  // `offReason`.
  void SetUpdater(std::unique_ptr<TUpdaterCalls> updater, std::string offReason) {
    FUpdater = std::move(updater);
    FUpdaterOff = std::move(offReason);
  }
  // The desktop calls (vtl.tray, vtl.menu, vtl.notifications,
  // vtl.shortcuts, vtl.autostart); without them those are refused.
  void SetDesktop(std::unique_ptr<TDesktopCalls> desktop) { FDesktop = std::move(desktop); }
  // Problems found in the Allow and FileScope keys (unknown names, ...).
  const std::vector<ustring>& ConfigProblems() const { return FConfigProblems; }

  // True while a command runs or waits for its dialog (a dialog's own
  // message loop delivers other events meanwhile); OnCommandsFinished is
  // raised when the last one has returned and its reply was posted.
  bool IsRunningCommand() const { return FRunningCommands > 0; }
  void SetOnCommandsFinished(TNotifyEvent handler) { FOnCommandsFinished = std::move(handler); }

  const TFileDialogSettings& FileOpenDialog() const { return FFileOpenDialog; }
  const TFileDialogSettings& FileSaveDialog() const { return FFileSaveDialog; }

  // A message the page posted (as the host form hands it on). A message
  // that cannot be read as a call gets no reply (unless its text names its
  // call); the error stays here (see LastCallError) and later messages are
  // handled as usual. A page that is not the application's own is not
  // answered.
  void HandleWebMessage(TPageMessage message) {
    HandleWebMessage(message.source, message.asString, std::move(message.json), std::move(message.files));
  }
  // The same for a message given as its string and JSON forms, posted by
  // the page at `source`.
  void HandleWebMessage(const ustring& source, const ustring& asString, const ustring& asJson) {
    HandleWebMessage(source, asString, Utf16ToUtf8(asJson));
  }
  // The same with the JSON form in UTF-8, which the call's tree then lives in.
  // `files`: the paths of the File objects posted with the message (null
  // for an object that is no file), which vtl.files.getPaths answers with.
  void HandleWebMessage(const ustring& source, const ustring& asString, std::string utf8Json,
                        std::vector<std::optional<ustring>> files = {});
  void HandleWebMessage(const ustring& asString, const ustring& asJson) {
    HandleWebMessage(u"file:///", asString, asJson);
  }
  // Why the last unanswered call could not be handled (empty if none).
  const std::string& LastCallError() const { return FLastCallError; }

  // The reply text: {"uuid": "<id>", "success": <flag>, "result": <result>}.
  static ustring ReplyText(const ustring& uuid, const ustring& result, bool success);

 private:
  // `files`: the paths of the File objects posted with the call.
  void Dispatch(int32_t id, const ustring& uuid, const TBridgeObject& data,
                const std::vector<std::optional<ustring>>& files);
  void PostResponse(const ustring& uuid, const ustring& result, bool success);
  void PostSuccessResponse(const ustring& uuid, const ustring& result) { PostResponse(uuid, result, true); }
  void PostErrorResponse(const ustring& uuid, const ustring& result) { PostResponse(uuid, result, false); }
  bool IsDesignMode() const { return FExeZip == nullptr; }
  ustring AppFolder() const;

  void ExecHello(const ustring& uuid);
  void ExecIsRuntime(const ustring& uuid);
  void ExecOpenFile(const ustring& uuid, const TBridgeObject& data);
  void ExecSaveFile(const ustring& uuid, const TBridgeObject& data);
  void ExecFileDialog(TFileDialogKind kind, TFileDialogSettings& dialog, const ustring& defaultTitle,
                      const ustring& uuid, const TBridgeObject& data);
  void ExecSelectFolder(const ustring& uuid, const TBridgeObject& data);
  void ExecMessageBox(const ustring& uuid, const TBridgeObject& data, bool confirm);
  // One of the services beyond the first sixteen, if `id` is one.
  void ExecService(TBridgeFunction function, const ustring& uuid, const TBridgeObject& data);
  void ExecUpdater(TBridgeFunction function, const ustring& uuid);
  // Runs `show` (a dialog or message box) after the browser's event handler
  // returned, one at a time, the command counted as running until then.
  void ShowLater(std::function<void()> show);
  void ShowNextDialog();
  void CommandStarted() { ++FRunningCommands; }
  void CommandEnded();
  void ExecFileExists(const ustring& uuid, const TBridgeObject& data);
  void ExecDeleteFile(const ustring& uuid, const TBridgeObject& data);
  void ExecWriteTextFile(const ustring& uuid, const TBridgeObject& data);
  void ExecDirExists(const ustring& uuid, const TBridgeObject& data);
  void ExecDeleteDir(const ustring& uuid, const TBridgeObject& data);
  void ExecGetTempDir(const ustring& uuid);
  void ExecGetUserDocumentsDir(const ustring& uuid);
  void ExecGetUserDesktopDir(const ustring& uuid);
  void ExecAppClose(const ustring& uuid);
  void ExecInFullscreen(const ustring& uuid);
  void ExecEnterFullscreen(const ustring& uuid);
  void ExecExitFullscreen(const ustring& uuid);
  enum class TPathArgument { File, Folder };
  // Path rule on filePath or dirPath, then replies whether the path names
  // a file (a folder) and, when `act` is given, whether acting on it worked.
  void ExecPathTest(const ustring& uuid, const TBridgeObject& data, TPathArgument argument,
                    const std::function<bool(const ustring& path)>& act = {});
  // The path argument after the path rule, or nothing after the failure reply.
  bool ReadPath(const ustring& uuid, const TBridgeObject& data, const char16_t* name, const char16_t* missingReply,
                ustring& path);

  IBridgePlatform& FPlatform;
  IBridgeMainWindow* FMainForm = nullptr;
  TZipArchive* FExeZip = nullptr;
  bool FInFullscreen = false;
  const TMemIniFile* FProjectINI = nullptr;
  TBrowserFormCore* FBrowserForm = nullptr;
  TNotifyEvent FOnAppCloseRequest;
  TNotifyEvent FOnCommandsFinished;
  TAppOrigins FAppOrigins;
  int FRunningCommands = 0;
  std::deque<std::function<void()>> FPendingDialogs;
  bool FDialogShowing = false;
  // Work posted for later checks that the module still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TAllowList FAllow;
  TPathRules FPathRules;
  std::unique_ptr<TFileTransfers> FTransfers;
  std::unique_ptr<TNativeServices> FServices;
  std::vector<ustring> FConfigProblems;
  std::vector<ustring> FProgramArguments;
  std::unique_ptr<TUpdaterCalls> FUpdater;
  std::unique_ptr<TDesktopCalls> FDesktop;
  std::string FUpdaterOff = "The updater is off: vtl.ini sets no UpdateUrl and UpdatePublicKey";
  TFileDialogSettings FFileOpenDialog;
  TFileDialogSettings FFileSaveDialog;
  std::string FLastCallError;
};

}  // namespace vantrel
