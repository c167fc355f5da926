/*
 * Opens the engine's shared library when the program starts. When it cannot be opened, the program
 * prints what to install to stderr and, where GTK can start, also shows it in a modal error
 * dialog.
 */
#include "runtime/linux/engine_library.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantrel {

namespace {
constexpr char kEngineLibrary[] = "libwebkit2gtk-4.1.so.0";
constexpr char kMissingText[] =
    "This application needs WebKitGTK, which is not installed.\n\n"
    "Install the package libwebkit2gtk-4.1-0, for example with\n"
    "    sudo apt install libwebkit2gtk-4.1-0\n"
    "then start the application again.";
}  // namespace

bool LoadEngineLibrary() {
  // RTLD_NOW resolves every symbol now rather than later, and RTLD_GLOBAL makes the library's
  // symbols available to libraries loaded after it.
  if (dlopen(kEngineLibrary, RTLD_NOW | RTLD_GLOBAL)) return true;
  const char* reason = dlerror();
  std::fprintf(stderr, "%s\n(%s)\n", kMissingText, reason ? reason : kEngineLibrary);
  // With no display, this check fails, so only the stderr message is shown.
  if (gtk_init_check(nullptr, nullptr)) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", kMissingText);
    gtk_window_set_title(GTK_WINDOW(dialog), "Application Error");
    // When the variable is set, the dialog is built but never run, so nothing waits for a click.
    if (!std::getenv("VANTREL_TEST_DIALOG_ANSWER")) gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
  return false;
}

}  // namespace vantrel
