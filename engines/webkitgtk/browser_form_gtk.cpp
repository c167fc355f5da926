/*
 * Hosts the WebKitGTK view in a form whose hooks run on the GLib main loop. New windows are
 * started as child processes, each with a shared "running" flag. A GLib child watch clears that
 * flag when the process ends and reaps it. The form uses the flag to count live children, to prune
 * the list before each start, and to send SIGTERM on destruction to the live children the user did
 * not ask for. PostToMainLoop hands work to an idle source on that loop.
 */
#include "engines/webkitgtk/browser_form_gtk.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "shared/base/errors.h"

namespace vantrel {

void PostToMainLoop(std::function<void()> work) {
  auto* posted = new std::function<void()>(std::move(work));
  // The heap copy is deleted by the destroy notify once the source is removed. The callback
  // returns G_SOURCE_REMOVE, so each posted item runs exactly once.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (const std::exception&) {
          // Nothing may leave a GLib callback.
        }
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

TGtkBrowserForm::TGtkBrowserForm(std::unique_ptr<TWebKitGtkEngine> engine, ustring externalScript)
    : TBrowserFormCore(std::move(engine)),
      FWidget(static_cast<TWebKitGtkEngine&>(Engine()).Widget()),
      FExternalScript(std::move(externalScript)) {
  // Relative paths of the page's file calls are taken from the program's folder.
  const ustring exe = OwnExecutablePath();
  // The kept prefix includes the trailing slash: "/opt/app/vtl" gives "/opt/app/". A path with no
  // slash gives an empty string, because npos + 1 wraps to 0.
  SetAppDirPath(exe.substr(0, exe.find_last_of(u'/') + 1));
}

TGtkBrowserForm::~TGtkBrowserForm() {
  // Windows the user did not ask for end with this one.
  for (const ChildInstance& child : FChildren)
    if (*child.running && !child.userInitiated) kill(child.pid, SIGTERM);
  DestroyBrowser();
}

void TGtkBrowserForm::FocusParent() {
  // gtk_widget_get_toplevel returns the widget itself when it sits in no window, so the toplevel
  // check keeps focus off a bare widget.
  if (GtkWidget* top = gtk_widget_get_toplevel(FWidget); top && gtk_widget_is_toplevel(top)) gtk_widget_grab_focus(top);
}

ustring TGtkBrowserForm::OwnExecutablePath() const {
  char path[PATH_MAX + 1];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) throw EVantrelError("The program's own file is unknown");
  return Utf8ToUtf16(std::string(path, static_cast<size_t>(length)));
}

void TGtkBrowserForm::StartProcess(const ustring& exePath, const std::vector<ustring>& args, bool userInitiated) {
  // Children whose watch has already fired are dropped first, so the list holds only live
  // processes.
  FChildren.erase(
      std::remove_if(FChildren.begin(), FChildren.end(), [](const ChildInstance& child) { return !*child.running; }),
      FChildren.end());
  auto proof = std::make_unique<posix::ChildInstanceProof>();
  const pid_t pid = posix::StartChildInstance(exePath, args, *proof);
  // The watch holds its own heap copy of the shared pointer, so the flag stays valid even if the
  // form and its list are gone when the child ends.
  auto running = std::make_shared<bool>(true);
  // Reaped by the main loop when it ends; the flag outlives this form.
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid ended, gint, gpointer flag) {
        *static_cast<std::shared_ptr<bool>*>(flag)->get() = false;
        // Releases the ended child's process entry after the flag has been cleared.
        g_spawn_close_pid(ended);
      },
      new std::shared_ptr<bool>(running), [](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
  FChildren.push_back(ChildInstance{pid, std::move(proof), userInitiated, std::move(running)});
}

size_t TGtkBrowserForm::RunningChildInstances() const {
  return static_cast<size_t>(
      std::count_if(FChildren.begin(), FChildren.end(), [](const ChildInstance& child) { return *child.running; }));
}

void TGtkBrowserForm::PostToUiThread(std::function<void()> work) { PostToMainLoop(std::move(work)); }

}  // namespace vantrel
