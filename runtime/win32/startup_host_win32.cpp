/*
 * Implements the Windows startup host by handing each request to this platform's helpers:
 * command-line and language queries, message boxes, folders, the single-instance mutex, the launch
 * channel, shell registration, the password prompt and the main form.
 */
#include "runtime/win32/startup_host_win32.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/binary_file.h"
#include "shared/pe/program_image_win32.h"
#include "shared/base/errors.h"
#include "platform/win32/dialog_automation.h"
#include "platform/win32/win_text.h"
#include "runtime/exe_zip_loader.h"
#include "shared/hosting/child_instance_win32.h"
#include "runtime/win32/edge_provisioning.h"
#include "runtime/win32/localized_message_dlg.h"
#include "runtime/win32/main_form.h"
#include "runtime/win32/require_password_form.h"
#include "runtime/win32/launch_channel.h"
#include "runtime/win32/running_instance.h"
#include "runtime/win32/user_classes_win32.h"

namespace vantrel {

using win32::FromW;
using win32::W;

std::vector<ustring> TWin32StartupHost::CommandLineArgs() const { return win32::CommandLineArguments(); }

ustring TWin32StartupHost::UserLanguageCode() const { return GetUserLanguageCode(); }

int TWin32StartupHost::MessageDlg(const ustring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                  const std::vector<ustring>& Captions, const ustring& Title) {
  return LocalizedMessageDlg(Msg, DlgType, Buttons, Captions, Title);
}

void TWin32StartupHost::ShowApplicationError(const std::string& utf8Message) {
  win32::ShowMessageBox(nullptr, U("The application cannot start.\n\n" + utf8Message), u"Application Error",
                        MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

ustring TWin32StartupHost::LocalAppDataDirPath() const {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
    throw EVantrelError("The local application-data folder is unknown");
  }
  // Returns the local application-data folder with a trailing backslash, ready to have names
  // appended.
  return IncludeTrailingBackslash(FromW(path));
}

void TWin32StartupHost::ForceDirectories(const ustring& path) { vantrel::ForceDirectories(path); }

void TWin32StartupHost::SelectStyle(const ustring& name) {
  // The program carries no named styles besides the native look.
  win32::ShowMessageBox(GetActiveWindow(), u"Style '" + name + u"' not found", u"Error", MB_OK | MB_ICONERROR);
}

void TWin32StartupHost::ProvisionBrowserRuntime(TStartupValues& values) { ProvisionEdgeRuntime(*this, values); }

bool TWin32StartupHost::TakeChildInstanceProof() { return win32::TakeChildInstanceProof(); }

bool TWin32StartupHost::PasswordGate(const ustring& caption, const ustring& password) {
  return RunPasswordGate(caption, password);
}

bool TWin32StartupHost::CreateInstanceMutex(const ustring& name) {
  // Kept open for the process's life: its existence is the whole signal.
  CreateMutexW(nullptr, FALSE, W(name));
  // The mutex handle is never closed. ERROR_ALREADY_EXISTS means another process created the name
  // first, so true means another instance is already running.
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void TWin32StartupHost::ActivateRunningInstance(const ustring& appId) {
  // What this launch was for (a file, a link) goes to the running page.
  TLaunch launch;
  launch.args = CommandLineArgs();
  wchar_t folder[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, folder);
  // A length of 0 means failure and a length at or above the buffer size means it was too small;
  // both fall back to "\\".
  launch.cwd = length > 0 && length < MAX_PATH * 4 ? win32::FromW(folder, length) : u"\\";
  // Only NotThisProgram stops the launch; every other outcome goes on to raise the running window.
  if (SendLaunchToRunningInstance(appId, launch) == TLaunchSent::NotThisProgram)
    throw EVantrelError(
        "Another program holds the name of this application's launch channel, so what the "
        "application was started with was not handed to it. Close that program, then start the "
        "application again.");
  // The result is ignored; if no live window is found, nothing is raised.
  BringRunningInstanceForward(appId);
}

void TWin32StartupHost::ChangeShellRegistration(TShellApp app, bool registering) {
  // Sets the registered program path to this executable's own file before the associations are
  // written or removed.
  app.programPath = win32::ModuleFileName();
  TWin32UserClasses classes;
  if (registering) {
    RegisterAssociations(classes, app);
  } else {
    UnregisterAssociations(classes, app);
  }
}

void TWin32StartupHost::RunMainWindow(TStartupValues& values) { RunMainForm(values); }

}  // namespace vantrel
