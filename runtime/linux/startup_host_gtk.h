#pragma once
// Start-up's services on Linux: GTK dialogs, the XDG data folder, a lock
// file for the one instance and a socket for the launches after it.
#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "runtime/linux/update_system_linux.h"
#include "runtime/startup_host.h"

namespace vantrel {

class TGtkStartupHost : public IStartupHost {
 public:
  TGtkStartupHost(int argc, char** argv);

  std::vector<ustring> CommandLineArgs() const override { return FArgs; }
  ustring UserLanguageCode() const override;
  int MessageDlg(const ustring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, const std::vector<ustring>& Captions,
                 const ustring& Title) override;
  void ShowApplicationError(const std::string& utf8Message) override;
  ustring LocalAppDataDirPath() const override;
  char16_t PathSeparator() const override { return u'/'; }
  ustring BrowserDataFolderName() const override { return u"WebKit"; }
  void ForceDirectories(const ustring& path) override;
  void SelectStyle(const ustring& name) override;
  void ProvisionBrowserRuntime(TStartupValues& values) override;
  bool TakeChildInstanceProof() override;
  bool PasswordGate(const ustring& caption, const ustring& password) override;
  bool CreateInstanceMutex(const ustring& name) override;
  void ActivateRunningInstance(const ustring& appId) override;
  void ChangeShellRegistration(TShellApp app, bool registering) override;
  void RunMainWindow(TStartupValues& values) override;
  IUpdateSystem* UpdateSystem() override { return &FUpdateSystem; }

 private:
  TLinuxUpdateSystem FUpdateSystem;
  std::vector<ustring> FArgs;
  bool FDisplay = false;          // GTK could open the display
  posix::UniqueFd FInstanceLock;  // held for the process's life
};

}  // namespace vantrel
