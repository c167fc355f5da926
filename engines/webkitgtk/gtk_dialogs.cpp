/*
 * Runs GTK modal message dialogs and native file choosers with hooks driven by environment
 * variables. Each dialog can be appended as one JSON line to a log file. Message dialogs can be
 * answered by a timer that presses a listed response id, and file choosers can return a listed set
 * of paths without being shown. When no variable is set, a person answers the dialog as usual.
 */
#include "engines/webkitgtk/gtk_dialogs.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "shared/base/json_quote.h"
#include "shared/base/str_utils.h"

namespace vantrel::gtk {

namespace {
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one are treated alike, as absent.
  return value && *value ? value : nullptr;
}

void Record(const char* kind, const ustring& title, const ustring& text, const std::vector<ustring>& buttons) {
  const char* log = Variable("VANTREL_TEST_DIALOG_LOG");
  if (!log) return;
  // Each call appends one line, such as
  // {"kind":"messagebox","title":"T","text":"X","buttons":["Yes","No"]}.
  std::string line = std::string("{\"kind\":\"") + kind + "\",\"title\":" + JsonQuoteUtf8(Utf16ToUtf8(title)) +
                     ",\"text\":" + JsonQuoteUtf8(Utf16ToUtf8(text)) + ",\"buttons\":[";
  for (size_t i = 0; i < buttons.size(); ++i) line += (i ? "," : "") + JsonQuoteUtf8(Utf16ToUtf8(buttons[i]));
  std::ofstream(log, std::ios::app) << line << "]}\n";
}

// The answer for the next dialog: the id to press, or nothing (a person answers).
std::optional<int> NextAnswer(int defaultId) {
  const char* answers = Variable("VANTREL_TEST_DIALOG_ANSWER");
  if (!answers) return std::nullopt;
  // Dialogs answered so far in this process, for the list's next entry.
  static size_t answered = 0;
  std::vector<std::string> ids;
  std::string rest = answers;
  for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
    ids.push_back(rest.substr(0, comma));
  ids.push_back(rest);
  // The counter keeps moving across calls while the list is reused. With "2,default", the first
  // dialog gets 2 and every later one gets defaultId, since the last entry repeats.
  const std::string& id = ids[std::min(answered++, ids.size() - 1)];
  if (id == "default") return defaultId;
  // A non-numeric entry becomes 0 through atoi.
  return std::atoi(id.c_str());
}

unsigned AnswerDelayMs() {
  const char* delay = Variable("VANTREL_TEST_DIALOG_DELAY_MS");
  // Without the variable, the answer comes 200 ms after the dialog starts.
  return delay ? static_cast<unsigned>(std::atoi(delay)) : 200u;
}

// Presses `id` on the dialog once its loop runs.
guint AnswerLater(GtkDialog* dialog, int id) {
  struct Press {
    GtkDialog* dialog;
    int id;
  };
  // The timer fires inside gtk_dialog_run's loop. gtk_dialog_response then ends that run with the
  // chosen id.
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, AnswerDelayMs(),
      [](gpointer data) -> gboolean {
        const auto* press = static_cast<Press*>(data);
        gtk_dialog_response(press->dialog, press->id);
        return G_SOURCE_REMOVE;
      },
      new Press{dialog, id}, [](gpointer data) { delete static_cast<Press*>(data); });
}
}  // namespace

GtkWindow* ActiveWindow() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    // The first visible toplevel is taken, and a later active one replaces it. With none, the
    // result is null and the dialog has no parent.
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        (!found || gtk_window_is_active(window)))
      found = window;
  }
  g_list_free(windows);
  return found;
}

int RunDialog(GtkDialog* dialog, const char* kind, const ustring& title, const ustring& text,
              const std::vector<ustring>& buttons, int defaultId) {
  Record(kind, title, text, buttons);
  guint timer = 0;
  if (const auto answer = NextAnswer(defaultId)) timer = AnswerLater(dialog, *answer);
  const int response = gtk_dialog_run(dialog);
  // The timer is removed when a person answered first, so it cannot press the dialog after it is
  // destroyed.
  if (timer) g_source_remove(timer);
  return response;
}

int ShowMessageDialog(const ustring& text, const ustring& title, GtkMessageType type,
                      const std::vector<DialogButton>& buttons, int closedId) {
  GtkWidget* dialog =
      gtk_message_dialog_new(ActiveWindow(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", Utf16ToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), Utf16ToUtf8(title).c_str());
  std::vector<ustring> captions;
  for (const DialogButton& button : buttons) {
    // "&Yes" marks its access key as GTK writes it: "_Yes".
    ustring label = button.caption;
    for (char16_t& c : label)
      if (c == u'&') c = u'_';
    gtk_dialog_add_button(GTK_DIALOG(dialog), Utf16ToUtf8(label).c_str(), button.id);
    // The log gets the captions with their "&" marks removed.
    captions.push_back(ReplaceAll(button.caption, u"&", u""));
  }
  // The last button is the default. With no buttons, closedId is the default.
  const int defaultId = buttons.empty() ? closedId : buttons.back().id;
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultId);
  const int response = RunDialog(GTK_DIALOG(dialog), "messagebox", title, text, captions, defaultId);
  gtk_widget_destroy(dialog);
  // GTK's negative responses, such as closing the window, and any id of zero or below are reported
  // as closedId.
  return response > 0 ? response : closedId;
}

std::vector<std::string> RunFileChooser(GtkFileChooserNative* chooser, const ustring& title, const ustring& fileName) {
  Record("filedialog", title, fileName, {});
  std::vector<std::string> chosen;
  // A comma-separated list of paths is returned as the choice, and no chooser is shown.
  if (const char* picks = Variable("VANTREL_TEST_DIALOG_PICK")) {
    std::string rest = picks;
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
      chosen.push_back(rest.substr(0, comma));
    chosen.push_back(rest);
    return chosen;
  }
  if (Variable("VANTREL_TEST_DIALOG_ANSWER")) return chosen;  // tests answer: cancelled
  // Anything but accept, including cancel, gives an empty list.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) != GTK_RESPONSE_ACCEPT) return chosen;
  GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
  for (GSList* item = files; item; item = item->next) {
    chosen.emplace_back(static_cast<char*>(item->data));
    // Each name is copied into the vector before its GLib string is freed.
    g_free(item->data);
  }
  g_slist_free(files);
  return chosen;
}

}  // namespace vantrel::gtk
