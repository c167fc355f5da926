#pragma once
// Every modal box of the Linux program (its own and the engine's file
// chooser) goes through these wrappers. For
// automated tests they record what was shown and answer it without a
// person, with the variables the Windows program reads:
//
//   VANTREL_TEST_DIALOG_LOG=<file>     append one JSON line per dialog shown
//                                      (kind, title, text, buttons)
//   VANTREL_TEST_DIALOG_ANSWER=<ids>   comma-separated button ids to press, one
//                                      per dialog in order (the last repeats);
//                                      "default" presses the default button
//   VANTREL_TEST_DIALOG_DELAY_MS=<n>   wait before answering (default 200)
//
// Button ids are the Windows program's: 1 OK, 2 Cancel, 6 Yes, 7 No, ...
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel::gtk {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct DialogButton {
  ustring caption;
  int id;
};

// A message dialog with these buttons (the last is the default); the id
// of the button pressed, or `closedId` when the dialog was closed otherwise.
int ShowMessageDialog(const ustring& text, const ustring& title, GtkMessageType type,
                      const std::vector<DialogButton>& buttons, int closedId);

// Runs a dialog of the program's own, recorded and answered as above:
// `defaultId` is what "default" presses. Returns gtk_dialog_run's response.
int RunDialog(GtkDialog* dialog, const char* kind, const ustring& title, const ustring& text,
              const std::vector<ustring>& buttons, int defaultId);

// Runs a file chooser: recorded, and cancelled when tests answer dialogs
// (VANTREL_TEST_DIALOG_PICK=<path>[,<path>...] picks these instead).
// The chosen paths; none when cancelled.
std::vector<std::string> RunFileChooser(GtkFileChooserNative* chooser, const ustring& title, const ustring& fileName);

// The window dialogs belong to: the program's visible main window, if any.
GtkWindow* ActiveWindow();

}  // namespace vantrel::gtk
