/*
 * Gives start-up its Linux services: arguments, language, dialogs, folders, the one-instance lock,
 * handing a launch to a running instance, desktop registration and the main window. The
 * constructor must run first. It keeps the arguments, chooses the renderer and tries to open the
 * display. Every later dialog path checks the FDisplay result and falls back to stderr when there
 * is none, except SelectStyle and PasswordGate. CreateInstanceMutex keeps its lock descriptor in
 * FInstanceLock, so the lock lasts as long as the object. File-level work for updates is handed to
 * the TLinuxUpdateSystem member.
 */
#include "runtime/linux/startup_host_gtk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/posix/private_folder.h"
#include "runtime/dialog_buttons.h"
#include "runtime/linux/desktop_registration.h"
#include "engines/webkitgtk/gtk_dialogs.h"
#include "runtime/linux/launch_socket.h"
#include "runtime/linux/main_window_gtk.h"
#include "runtime/linux/renderer_choice.h"
#include "shared/base/errors.h"
#include "shared/base/str_utils.h"
#include "shared/hosting/child_instance_posix.h"

namespace vantrel {

namespace {
// Maps the dialog kind to a GTK message type. Any value not listed, including one added to
// TMsgDlgType later, shows as GTK_MESSAGE_OTHER.
GtkMessageType MessageTypeOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Error:
      return GTK_MESSAGE_ERROR;
    case TMsgDlgType::Warning:
      return GTK_MESSAGE_WARNING;
    case TMsgDlgType::Information:
      return GTK_MESSAGE_INFO;
    case TMsgDlgType::Confirmation:
      return GTK_MESSAGE_QUESTION;
    default:
      return GTK_MESSAGE_OTHER;
  }
}
}  // namespace

TGtkStartupHost::TGtkStartupHost(int argc, char** argv) {
  // Starts at 1, so the program's own path is not kept and FArgs holds only what the user passed.
  for (int i = 1; i < argc; ++i) FArgs.push_back(Utf8ToUtf16(argv[i]));
  // The renderer is chosen before GTK or WebKit read their environment.
  ChooseRenderer();
  // gtk_init_check gets no argc/argv, so GTK parses none of the command line and FArgs stays
  // complete. A false result, for example with no DISPLAY or WAYLAND_DISPLAY, leaves the host
  // usable without dialogs.
  FDisplay = gtk_init_check(nullptr, nullptr);
}

ustring TGtkStartupHost::UserLanguageCode() const {
  // "de_DE.UTF-8" → "de"; the C locale says nothing.
  const char* const* names = g_get_language_names();
  // g_get_language_names reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order. Only the
  // first entry is looked at.
  const std::string first = names && names[0] ? names[0] : "";
  if (first.size() < 2 || first == "C" || first == "POSIX") return u"en";
  // Cuts at the first '_', '.' or '@'. For example "pt_BR" gives "pt", and "sr@latin" gives "sr".
  // A name with none of these, such as "eng", is returned whole.
  return Utf8ToUtf16(first.substr(0, first.find_first_of("_.@")));
}

int TGtkStartupHost::MessageDlg(const ustring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                const std::vector<ustring>& Captions, const ustring& Title) {
  if (!FDisplay) {
    std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(Title).c_str(), Utf16ToUtf8(Msg).c_str());
    // Without a display nothing can be asked, so the answer is the one the default button would
    // give.
    return DefaultButtonResult(Buttons);
  }
  const std::vector<ustring> captions = ButtonCaptions(Buttons, Captions);
  std::vector<gtk::DialogButton> buttons;
  std::optional<gtk::DialogButton> confirming;
  size_t k = 0;
  // The captions are consumed in kStandardButtons order, one for each bit set in Buttons.
  // ButtonCaptions must therefore return exactly that many captions, in that order.
  for (const TStandardButton& b : kStandardButtons) {
    if (!(Buttons & b.bit)) continue;
    const gtk::DialogButton button{captions[k++], b.modalResult};
    if (b.modalResult == DefaultButtonResult(Buttons))
      confirming = button;
    else
      buttons.push_back(button);
  }
  // The default button goes last, where GTK puts the one that confirms.
  if (confirming) buttons.push_back(*confirming);
  return gtk::ShowMessageDialog(Msg, Title, MessageTypeOf(DlgType), buttons, kModalResultCancel);
}

void TGtkStartupHost::ShowApplicationError(const std::string& utf8Message) {
  const std::string text = "The application cannot start.\n\n" + utf8Message;
  std::fprintf(stderr, "%s\n", text.c_str());
  // The text always goes to stderr. The dialog is added only when a display was opened.
  if (FDisplay)
    gtk::ShowMessageDialog(Utf8ToUtf16(text), u"Application Error", GTK_MESSAGE_ERROR, {{u"OK", gtk::kIdOk}},
                           gtk::kIdOk);
}

ustring TGtkStartupHost::LocalAppDataDirPath() const {
  // $XDG_DATA_HOME, else ~/.local/share.
  return PathWithSeparator(Utf8ToUtf16(g_get_user_data_dir()));
}

// New folders get mode 0700, narrowed by the umask. A folder that already exists is not an error.
void TGtkStartupHost::ForceDirectories(const ustring& path) {
  if (g_mkdir_with_parents(Utf16ToUtf8(path).c_str(), 0700) != 0)
    throw EVantrelError("The folder " + Utf16ToUtf8(path) + " cannot be made");
}

void TGtkStartupHost::SelectStyle(const ustring& name) {
  // The program carries no named styles besides the desktop's own look.
  gtk::ShowMessageDialog(u"Style '" + name + u"' not found", u"Error", GTK_MESSAGE_ERROR, {{u"OK", gtk::kIdOk}},
                         gtk::kIdOk);
}

void TGtkStartupHost::ProvisionBrowserRuntime(TStartupValues&) {
  // WebKitGTK needs no download or install here. The only precondition is a display.
  if (!FDisplay) throw EVantrelError("No display can be opened (is DISPLAY or WAYLAND_DISPLAY set?)");
}

bool TGtkStartupHost::TakeChildInstanceProof() { return posix::TakeChildInstanceProof(); }

// Asks until the typed text equals password, compared as UTF-16, or until the user cancels or
// closes the dialog. A wrong entry clears the field and asks again, with no limit on tries.
bool TGtkStartupHost::PasswordGate(const ustring& caption, const ustring& password) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(Utf16ToUtf8(caption).c_str(), nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                                  gtk::kIdCancel, "_OK", gtk::kIdOk, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), gtk::kIdOk);
  GtkWidget* entry = gtk_entry_new();
  // The text is hidden while typing. Enter presses the default OK button.
  gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_container_add(GTK_CONTAINER(area), entry);
  gtk_widget_show_all(dialog);
  bool passed = false;
  for (;;) {
    const int response = gtk::RunDialog(GTK_DIALOG(dialog), "form", caption, u"", {}, kModalResultCancel);
    if (response != gtk::kIdOk) break;
    if (Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(entry))) == password) {
      passed = true;
      break;
    }
    gtk_entry_set_text(GTK_ENTRY(entry), "");
  }
  // The dialog is destroyed on both exits, a match or a cancel.
  gtk_widget_destroy(dialog);
  return passed;
}

bool TGtkStartupHost::CreateInstanceMutex(const ustring& name) {
  // A lock held for the process's life: its holder is the one instance.
  // The system lets go of it when the process ends, however it ends.
  const std::string path = posix::PrivateRuntimeFolder() + "/vantrel-" + Utf16ToUtf8(name) + ".instance";
  // O_NOFOLLOW refuses a symlink in the last path part. Reset closes a descriptor from an earlier
  // call.
  FInstanceLock.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!FInstanceLock) throw EVantrelError("The instance lock " + path + " cannot be made");
  // Returns true when the non-blocking exclusive lock fails, meaning another process holds it. It
  // returns false when this process now owns it. Any other flock failure also returns true.
  return flock(FInstanceLock.Get(), LOCK_EX | LOCK_NB) != 0;
}

void TGtkStartupHost::ActivateRunningInstance(const ustring& appId) {
  // What this launch was for (a file, a link) goes to the running page,
  // which brings its window forward.
  TLaunch launch;
  launch.args = CommandLineArgs();
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // An unreadable working folder is sent as "/", so relative paths in args resolve from the root.
  launch.cwd = error ? u"/" : Utf8ToUtf16(folder.string());
  // Only NotThisProgram stops start-up. Every other result of the send is accepted silently.
  if (SendLaunchToRunningInstance(appId, launch) == TLaunchSent::NotThisProgram)
    throw EVantrelError(
        "Another program holds the name of this application's launch channel, so what the "
        "application was started with was not handed to it. Close that program, then start the "
        "application again.");
}

void TGtkStartupHost::ChangeShellRegistration(TShellApp app, bool registering) {
  char path[4096];
  // readlink does not end the text with a NUL, so the path is built from length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) throw EVantrelError("The program's own file is unknown");
  app.programPath = Utf8ToUtf16(std::string(path, static_cast<size_t>(length)));
  ChangeDesktopRegistration(app, registering);
}

// The main window gets FArgs, without the program path.
void TGtkStartupHost::RunMainWindow(TStartupValues& values) { RunGtkMainWindow(values, FArgs); }

}  // namespace vantrel
