#pragma once
// The browser host form on Linux: the WebKitGTK engine's view, placed by
// the window that holds it, with the form's hooks in GTK and POSIX terms
// (new windows as child processes, work posted to the GLib main loop).
#include <gtk/gtk.h>
#include <sys/types.h>

#include <memory>
#include <vector>

#include "engines/webkitgtk/webkitgtk_engine.h"
#include "shared/hosting/browser_form_core.h"
#include "shared/hosting/child_instance_posix.h"

namespace vantrel {

class TGtkBrowserForm : public TBrowserFormCore {
 public:
  // `externalScript`: the page-side API script every app page gets.
  TGtkBrowserForm(std::unique_ptr<TWebKitGtkEngine> engine, ustring externalScript);
  ~TGtkBrowserForm() override;

  // The view, for the window to place.
  GtkWidget* Widget() const { return FWidget; }
  void FocusParent() override;

 protected:
  void HideProgressBar() override {}
  void FocusParentOfParent() override {}
  ustring OwnExecutablePath() const override;
  void StartProcess(const ustring& exePath, const std::vector<ustring>& args, bool userInitiated) override;
  size_t RunningChildInstances() const override;
  ustring ExternalScriptText() const override { return FExternalScript; }
  void PostToUiThread(std::function<void()> work) override;

 private:
  GtkWidget* FWidget;
  ustring FExternalScript;
  // The child instances started for new windows, with their proofs.
  struct ChildInstance {
    pid_t pid = 0;
    std::unique_ptr<posix::ChildInstanceProof> proof;
    bool userInitiated = false;
    std::shared_ptr<bool> running;  // cleared when the child ends (and is reaped)
  };
  std::vector<ChildInstance> FChildren;
};

// Runs `work` on the GLib main loop once the current event returned.
void PostToMainLoop(std::function<void()> work);

}  // namespace vantrel
