/*
 * Carries out the bridge's dialogs, clipboard and file calls on Linux. MakeChooser builds a
 * chooser from a TFileDialogSettings, and RunChooser runs it and turns GTK's UTF-8 paths into
 * ustrings. The single-file, many-file and folder dialogs all go through RunChooser and differ
 * only in their action and in whether several paths may be picked. Creating, replacing and
 * removing files and folders goes to a TPosixBridgeServices member along with the caller's path
 * check, while the existence tests stat the path directly. Message boxes use the shared GTK dialog
 * helper with the title given to the constructor.
 */
#include "runtime/linux/bridge_platform_gtk.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engines/webkitgtk/browser_form_gtk.h"
#include "engines/webkitgtk/gtk_dialogs.h"
#include "shared/base/errors.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// Every GTK, GLib and POSIX call here takes UTF-8, while the bridge's strings are UTF-16.
std::string N(const ustring& text) { return Utf16ToUtf8(text); }

// stat follows symbolic links, so a link is judged by what it points at. A missing or unreachable
// path counts as absent.
bool StatTarget(const ustring& path, struct stat& info) { return stat(N(path).c_str(), &info) == 0; }

// A chooser with the settings (filters "Text files" / "*.txt;*.md", a
// suggested name, a title) over the program's window.
GtkFileChooserNative* MakeChooser(GtkFileChooserAction action, const TFileDialogSettings& settings) {
  const std::string title = N(settings.Title);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                              gtk::ActiveWindow(), action, nullptr, nullptr);
  // Each filter becomes one named GTK filter, and its ';'-separated patterns become that filter's
  // patterns. Empty pieces, such as the one after the last ';' in "*.txt;", are dropped.
  for (const auto& [name, patterns] : settings.Filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, N(name).c_str());
    for (const ustring& pattern : TStrUtils::ExplodeStrings(u";", patterns))
      if (!pattern.empty()) gtk_file_filter_add_pattern(filter, N(pattern).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  if (!settings.FileName.empty()) {
    // Only a save chooser takes a suggested name, while an open chooser just starts in the folder.
    // For "/home/u/notes.txt", a save dialog suggests notes.txt inside /home/u.
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), N(PathFileName(settings.FileName)).c_str());
    // A bare name has no '/', so GTK's default folder stays in place.
    if (settings.FileName.find(u'/') != ustring::npos)
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), N(PathFolder(settings.FileName)).c_str());
  }
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), settings.OverwritePrompt);
  return chooser;
}

// Gives an empty list when the user cancels. The chooser is released only after its paths have
// been copied out.
std::vector<ustring> RunChooser(GtkFileChooserAction action, const TFileDialogSettings& settings, bool several) {
  GtkFileChooserNative* chooser = MakeChooser(action, settings);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), several);
  std::vector<ustring> chosen;
  for (const std::string& path : gtk::RunFileChooser(chooser, settings.Title, settings.FileName))
    chosen.push_back(Utf8ToUtf16(path));
  g_object_unref(chooser);
  return chosen;
}

ustring SpecialFolder(GUserDirectory which) {
  const char* folder = g_get_user_special_dir(which);
  // When XDG names no such folder, the home folder stands in for it.
  return Utf8ToUtf16(folder ? folder : g_get_home_dir());
}
}  // namespace

ustring TGtkBridgeServices::ReadClipboardText() {
  // Waits until the clipboard's owner answers. When the clipboard holds no text the result is
  // null, and that becomes an empty string.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  const ustring read = text ? Utf8ToUtf16(text) : ustring();
  g_free(text);
  return read;
}

void TGtkBridgeServices::WriteClipboardText(const ustring& text) {
  const std::string bytes = N(text);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // The byte count is passed explicitly, so the UTF-8 text is taken at its exact length.
  gtk_clipboard_set_text(clipboard, bytes.c_str(), static_cast<gint>(bytes.size()));
  // Kept by the desktop's clipboard manager after the program ends.
  gtk_clipboard_store(clipboard);
}

std::optional<ustring> TGtkBridgePlatform::ShowFileDialog(TFileDialogKind kind, const TFileDialogSettings& settings) {
  // Only Save is told apart, and every other kind opens. Only the first chosen path is returned,
  // and a cancel gives no value.
  const auto chosen = RunChooser(
      kind == TFileDialogKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, settings, false);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::vector<ustring> TGtkBridgePlatform::ShowOpenFilesDialog(const TFileDialogSettings& settings) {
  return RunChooser(GTK_FILE_CHOOSER_ACTION_OPEN, settings, true);
}

std::optional<ustring> TGtkBridgePlatform::ShowFolderDialog(const ustring& title) {
  TFileDialogSettings settings;
  settings.Title = title;
  const auto chosen = RunChooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, settings, false);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

bool TGtkBridgePlatform::ShowMessageBox(const ustring& text, bool confirm) {
  // An information box has only OK, and closing it any other way counts as Cancel. So the result
  // says whether OK was pressed.
  if (!confirm)
    return gtk::ShowMessageDialog(text, FMessageTitle, GTK_MESSAGE_INFO, {{u"OK", gtk::kIdOk}}, gtk::kIdCancel) ==
           gtk::kIdOk;
  // A confirmation puts Cancel first and returns true only for OK.
  return gtk::ShowMessageDialog(text, FMessageTitle, GTK_MESSAGE_QUESTION,
                                {{u"Cancel", gtk::kIdCancel}, {u"OK", gtk::kIdOk}}, gtk::kIdCancel) == gtk::kIdOk;
}

bool TGtkBridgePlatform::FileExists(const ustring& path) {
  struct stat info {};
  // A folder is not a file here, even though stat succeeds on it.
  return StatTarget(path, info) && !S_ISDIR(info.st_mode);
}

bool TGtkBridgePlatform::RemoveFile(const ustring& path, const TPathCheck& check) {
  return FFiles.RemoveName(path, check);
}

bool TGtkBridgePlatform::DirectoryExists(const ustring& path) {
  struct stat info {};
  return StatTarget(path, info) && S_ISDIR(info.st_mode);
}

bool TGtkBridgePlatform::DeleteDirectory(const ustring& path, const TPathCheck& check) {
  return FFiles.RemoveTree(path, check);
}

void TGtkBridgePlatform::ForceDirectories(const ustring& path, const TPathCheck& check) {
  try {
    FFiles.CreateFolders(path, check);
  } catch (const EVantrelError&) {
    // Not examined: creating the file reports what went wrong.
  }
}

TWriteFileResult TGtkBridgePlatform::WriteWholeFile(const ustring& path, const std::string& bytes,
                                                    const TPathCheck& check) {
  try {
    // Never half a file: the old content stays until the new one is complete.
    FFiles.ReplaceFileContents(path, bytes, check);
    // An empty result means the file was written.
    return {};
  } catch (const EVantrelError& error) {
    // Every failure is reported as CannotCreate, carrying the error's own text.
    return {TWriteFileStatus::CannotCreate, Utf8ToUtf16(error.what())};
  }
}

// The path ends in a separator, so callers can append a file name directly.
ustring TGtkBridgePlatform::GetTempDirPath() { return PathWithSeparator(Utf8ToUtf16(g_get_tmp_dir())); }
ustring TGtkBridgePlatform::GetUserDocumentsDirPath() { return SpecialFolder(G_USER_DIRECTORY_DOCUMENTS); }
ustring TGtkBridgePlatform::GetUserDesktopDirPath() { return SpecialFolder(G_USER_DIRECTORY_DESKTOP); }

void TGtkBridgePlatform::ShowMessage(const ustring& text) {
  gtk::ShowMessageDialog(text, FMessageTitle, GTK_MESSAGE_OTHER, {{u"OK", gtk::kIdOk}}, gtk::kIdOk);
}

// This is the C library's text for EINVAL in its current locale.
ustring TGtkBridgePlatform::InvalidPathMessage() { return Utf8ToUtf16(std::strerror(EINVAL)); }

// The work is queued for the main loop and does not run during this call.
void TGtkBridgePlatform::RunLater(std::function<void()> work) { PostToMainLoop(std::move(work)); }

}  // namespace vantrel
