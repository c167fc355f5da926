#pragma once
// What the bridge commands need from the system and from the main window.
// Windows supplies the real ones; tests supply fakes.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/bridge/path_check.h"

namespace vantrel {

// A file dialog's settings, kept between calls like a dialog component.
struct TFileDialogSettings {
  std::vector<std::pair<ustring, ustring>> Filters;  // display name, pattern
  ustring FileName;
  ustring Title;
  bool OverwritePrompt = false;  // the option set: nothing or this flag only
};

enum class TFileDialogKind { Open, Save };

enum class TWriteFileStatus { Written, CannotCreate, WriteFailed };

struct TWriteFileResult {
  TWriteFileStatus Status = TWriteFileStatus::Written;
  ustring SystemMessage;  // the platform's description of the error
};

class IBridgePlatform {
 public:
  virtual ~IBridgePlatform() = default;
  // Shows the dialog modally over the active window; the chosen full path,
  // or nothing when the user cancelled.
  virtual std::optional<ustring> ShowFileDialog(TFileDialogKind kind, const TFileDialogSettings& settings) = 0;
  // An open dialog that lets the user pick several files (none: cancelled).
  virtual std::vector<ustring> ShowOpenFilesDialog(const TFileDialogSettings& settings) = 0;
  // A folder picker; nothing when the user cancelled.
  virtual std::optional<ustring> ShowFolderDialog(const ustring& title) = 0;
  // A message box with the application's name as caption: OK only, or OK
  // and Cancel when `confirm`; true for OK.
  virtual bool ShowMessageBox(const ustring& text, bool confirm) = 0;
  virtual bool FileExists(const ustring& path) = 0;  // an existing file, not a folder
  // The operations that change the disk judge what they really reach with
  // `check` (see TPathCheck); a refusal counts as a failure.
  virtual bool RemoveFile(const ustring& path, const TPathCheck& check = {}) = 0;
  virtual bool DirectoryExists(const ustring& path) = 0;
  virtual bool DeleteDirectory(const ustring& path, const TPathCheck& check = {}) = 0;
  virtual void ForceDirectories(const ustring& path, const TPathCheck& check = {}) = 0;  // outcome not examined
  // Creates (or replaces) the file with exactly these bytes.
  virtual TWriteFileResult WriteWholeFile(const ustring& path, const std::string& bytes,
                                          const TPathCheck& check = {}) = 0;
  virtual ustring GetTempDirPath() = 0;
  virtual ustring GetUserDocumentsDirPath() = 0;
  virtual ustring GetUserDesktopDirPath() = 0;
  // A plain message box with an OK button.
  virtual void ShowMessage(const ustring& text) = 0;
  // Runs `work` on the UI thread after the current event handler returned:
  // dialogs and message boxes run a message loop, which WebView2 forbids
  // inside its event handlers.
  virtual void RunLater(std::function<void()> work) = 0;
  // The system's text for a path that cannot name a file (wildcards, NUL).
  virtual ustring InvalidPathMessage() = 0;
};

// Border styles by their configuration numbers.
enum class TFormBorderStyle { None = 0, Single = 1, Sizeable = 2, Dialog = 3, ToolWindow = 4, SizeToolWin = 5 };
enum class TWindowState { Normal, Maximized, Minimized };

// A window's place on the screen: its outer edges, in screen pixels.
struct TWindowBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// The border style of a configuration value; values outside 0..5 are
// taken as the default, sizeable.
TFormBorderStyle BorderStyleFromConfig(int value);

class IBridgeMainWindow {
 public:
  virtual ~IBridgeMainWindow() = default;
  virtual void SetBorderStyle(TFormBorderStyle style) = 0;
  virtual void SetWindowState(TWindowState state) = 0;
  virtual TWindowState WindowState() const = 0;
  virtual ustring Title() const = 0;
  virtual void SetTitle(const ustring& title) = 0;
  // Where the window is when restored (also while minimized or maximized).
  virtual TWindowBounds Bounds() const = 0;
  virtual void SetBounds(const TWindowBounds& bounds) = 0;
  virtual bool AlwaysOnTop() const = 0;
  virtual void SetAlwaysOnTop(bool onTop) = 0;
  // Hidden, the window is off the screen and the taskbar; the page runs on.
  virtual bool Visible() const = 0;
  // Showing brings the window forward as it was (restored if minimized).
  virtual void SetVisible(bool visible) = 0;
};

}  // namespace vantrel
