/*
 * Windows implementation of the start-up host interface: each override supplies one platform
 * service that start-up code asks for, from the command line and user language to dialogs,
 * folders, the single-instance mutex, shell registration and the main window.
 */
#pragma once
#include "runtime/startup_host.h"
#include "shared/update/update_system_win32.h"

namespace vantrel {

// Start-up services on Windows.
class TWin32StartupHost : public IStartupHost {
 public:
  std::vector<ustring> CommandLineArgs() const override;
  ustring UserLanguageCode() const override;
  int MessageDlg(const ustring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, const std::vector<ustring>& Captions,
                 const ustring& Title) override;
  void ShowApplicationError(const std::string& utf8Message) override;
  ustring LocalAppDataDirPath() const override;
  void ForceDirectories(const ustring& path) override;
  void SelectStyle(const ustring& name) override;
  void ProvisionBrowserRuntime(TStartupValues& values) override;
  bool TakeChildInstanceProof() override;
  bool PasswordGate(const ustring& caption, const ustring& password) override;
  bool CreateInstanceMutex(const ustring& name) override;
  void ActivateRunningInstance(const ustring& appId) override;
  void ChangeShellRegistration(TShellApp app, bool registering) override;
  void RunMainWindow(TStartupValues& values) override;
  // Hands out the address of the member below, so the pointer is valid only while this host lives
  // and callers must not delete it.
  IUpdateSystem* UpdateSystem() override { return &FUpdateSystem; }

 private:
  TWin32UpdateSystem FUpdateSystem;
};

}  // namespace vantrel
