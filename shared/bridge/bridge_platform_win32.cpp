/*
 * Implements the bridge's platform services on Windows. The dialog methods share MakeDialog,
 * ShowDialog and PathOf: each creates the COM dialog, applies the settings and an exact option
 * set, shows it, then turns the chosen shell items into file system paths. Existence checks follow
 * a link to its target. Removal is judged against a TPathCheck on an open handle. Folder creation
 * and whole-file writes are delegated to TWin32BridgeServices and win32::WriteFileAtomically,
 * whose failures are swallowed or turned into a TWriteFileResult.
 */
#include "shared/bridge/bridge_platform_win32.h"

#include <windows.h>
#include <shobjidl.h>

#include "platform/binary_file.h"
#include "shared/base/errors.h"
#include "platform/com_ptr.h"
#include "platform/win32/dialog_automation.h"
#include "platform/win32/atomic_write.h"
#include "platform/win32/handle_paths.h"
#include "shared/bridge/bridge_services_win32.h"
#include "shared/bridge/file_scope.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "platform/win32/sys_utils_win32.h"

namespace vantrel {

namespace {
using win32::W;

// Attributes of the path, or of its target when it is a symbolic link.
DWORD TargetAttributes(const ustring& path) {
  // For a link, GetFileAttributesW reports the link itself. Only when the reparse-point bit is set
  // is the target opened to learn what it is; an invalid result is returned as is.
  const DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return attributes;
  // Access 0 with backup semantics opens folders as well as files and, lacking
  // FILE_FLAG_OPEN_REPARSE_POINT, follows the link. A dangling link fails here, so FileExists and
  // DirectoryExists both report false for it.
  win32::UniqueHandle target(CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!target || !GetFileInformationByHandle(target.Get(), &information)) return INVALID_FILE_ATTRIBUTES;
  return information.dwFileAttributes;
}
}  // namespace

namespace {
// A file system path of a chosen item; nothing for an item outside the file system.
std::optional<ustring> PathOf(IShellItem* item) {
  wchar_t* path = nullptr;
  // SIGDN_FILESYSPATH fails for virtual items, which gives nothing. The shell allocates the
  // string, so it is copied first and then freed with CoTaskMemFree.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  ustring chosen = win32::FromW(path);
  CoTaskMemFree(path);
  return chosen;
}

// Shows the dialog with the settings and exactly the options given;
// false when the user cancelled or the dialog failed.
bool ShowDialog(IFileDialog* dialog, const TFileDialogSettings& settings, FILEOPENDIALOGOPTIONS options) {
  std::vector<COMDLG_FILTERSPEC> filters;
  for (const auto& filter : settings.Filters) filters.push_back({W(filter.first), W(filter.second)});
  if (!filters.empty()) dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
  if (!settings.FileName.empty()) dialog->SetFileName(W(settings.FileName));
  if (!settings.Title.empty()) dialog->SetTitle(W(settings.Title));
  // SetOptions replaces the dialog's whole flag set instead of adding to it, so callers pass every
  // flag they want.
  dialog->SetOptions(options);
  // Tests record the dialog and answer it (by default: cancel).
  win32::AutomatedDialogScope automation({"filedialog", settings.Title, settings.FileName, {}}, IDCANCEL,
                                         win32::PressDialogCommand);
  // Show fails both on cancel and on error, and both map to false. The automation scope stays
  // alive until Show returns.
  return SUCCEEDED(dialog->Show(GetActiveWindow()));
}

template <typename Dialog>
ComPtr<Dialog> MakeDialog(const CLSID& type, const IID& iid) {
  ComPtr<Dialog> dialog;
  // On failure an empty pointer is returned, which callers test with !dialog.
  if (FAILED(CoCreateInstance(type, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(dialog.Put()))))
    return {};
  return dialog;
}
}  // namespace

std::optional<ustring> TWin32BridgePlatform::ShowFileDialog(TFileDialogKind kind, const TFileDialogSettings& settings) {
  // IFileDialog serves both kinds; only the class differs.
  auto dialog = MakeDialog<IFileDialog>(kind == TFileDialogKind::Open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog,
                                        IID_IFileDialog);
  // Exactly the option set: every default flag of the dialog is cleared.
  const auto options = kind == TFileDialogKind::Save && settings.OverwritePrompt
                           ? static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT)
                           : 0;
  // Example: Open with OverwritePrompt set still gets options 0; only Save with OverwritePrompt
  // gets FOS_OVERWRITEPROMPT.
  if (!dialog || !ShowDialog(dialog.Get(), settings, options)) return std::nullopt;
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.Put()))) return std::nullopt;
  return PathOf(item.Get());
}

std::vector<ustring> TWin32BridgePlatform::ShowOpenFilesDialog(const TFileDialogSettings& settings) {
  auto dialog = MakeDialog<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
  std::vector<ustring> chosen;
  // FOS_FILEMUSTEXIST accepts only existing files. A cancel or a failure gives the same empty
  // vector as no choice.
  if (!dialog || !ShowDialog(dialog.Get(), settings, FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST)) return chosen;
  ComPtr<IShellItemArray> items;
  DWORD count = 0;
  if (FAILED(dialog->GetResults(items.Put())) || FAILED(items->GetCount(&count))) return chosen;
  // Items that fail GetItemAt or have no file system path are skipped, so the result can be
  // shorter than count.
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(items->GetItemAt(i, item.Put())))
      if (auto path = PathOf(item.Get())) chosen.push_back(*path);
  }
  return chosen;
}

std::optional<ustring> TWin32BridgePlatform::ShowFolderDialog(const ustring& title) {
  auto dialog = MakeDialog<IFileDialog>(CLSID_FileOpenDialog, IID_IFileDialog);
  TFileDialogSettings settings;
  settings.Title = title;
  // Only the title is carried over; FOS_FORCEFILESYSTEM limits the choice to file system folders,
  // which PathOf can name.
  if (!dialog || !ShowDialog(dialog.Get(), settings, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)) return std::nullopt;
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.Put()))) return std::nullopt;
  return PathOf(item.Get());
}

bool TWin32BridgePlatform::ShowMessageBox(const ustring& text, bool confirm) {
  // Any answer other than IDOK, such as Cancel or closing the box, gives false.
  const UINT type = confirm ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION;
  return win32::ShowMessageBox(GetActiveWindow(), text, FMessageTitle, type) == IDOK;
}

bool TWin32BridgePlatform::FileExists(const ustring& path) {
  const DWORD attributes = TargetAttributes(path);
  // A link counts as what it points at: a link to a folder is not a file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TWin32BridgePlatform::RemoveFile(const ustring& path, const TPathCheck& check) {
  // The name itself (a link is removed, not what it points at), judged
  // where it really is and deleted through that handle.
  win32::UniqueHandle file(CreateFileW(W(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Each stage can fail in turn: the open, the refusal by `check`, then the deletion. Because
  // deletion uses the judged handle, the judged object is the one removed.
  return file && win32::HandleAllowed(file.Get(), check) && win32::DeleteByHandle(file.Get());
}

bool TWin32BridgePlatform::DirectoryExists(const ustring& path) {
  const DWORD attributes = TargetAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TWin32BridgePlatform::DeleteDirectory(const ustring& path, const TPathCheck& check) {
  // Reading attributes is enough to judge the folder; backup semantics lets CreateFileW open a
  // folder at all.
  win32::UniqueHandle folder(CreateFileW(W(path), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder || !win32::HandleAllowed(folder.Get(), check)) return false;
  // The handle served only the check. It is released before TSysUtils::DeleteDirectory works from
  // the path.
  folder.Reset();
  return TSysUtils::DeleteDirectory(path);
}

void TWin32BridgePlatform::ForceDirectories(const ustring& path, const TPathCheck& check) {
  try {
    // Only EFileError is swallowed; any other exception propagates to the caller.
    TWin32BridgeServices().CreateFolders(path, check);
  } catch (const EFileError&) {
    // Not examined: creating the file reports what went wrong.
  }
}

TWriteFileResult TWin32BridgePlatform::WriteWholeFile(const ustring& path, const std::string& bytes,
                                                      const TPathCheck& check) {
  // Never half a file: the old content stays until the new one is complete.
  const win32::AtomicWriteResult written = win32::WriteFileAtomically(path, bytes.data(), bytes.size(), {check});
  // Computed on every path but used only for the Write, Create and Replace steps.
  const ustring reason = Utf8ToUtf16(win32::SystemErrorMessage(written.error));
  // Done gives Written with no message. Write gives WriteFailed. Refused gives CannotCreate with
  // the outside-scope text instead of a system message. Create and Replace fall through to
  // CannotCreate with the system text.
  switch (written.failedStep) {
    case win32::AtomicWriteStep::Done:
      return {};
    case win32::AtomicWriteStep::Write:
      return {TWriteFileStatus::WriteFailed, reason};
    case win32::AtomicWriteStep::Refused:
      return {TWriteFileStatus::CannotCreate, Utf8ToUtf16(OutsideScopeText(path))};
    case win32::AtomicWriteStep::Create:
    case win32::AtomicWriteStep::Replace:
      break;
  }
  return {TWriteFileStatus::CannotCreate, reason};
}

ustring TWin32BridgePlatform::GetTempDirPath() { return TSysUtils::GetTempDirPath(); }
ustring TWin32BridgePlatform::GetUserDocumentsDirPath() { return TSysUtils::GetUserDocumentsDirPath(); }
ustring TWin32BridgePlatform::GetUserDesktopDirPath() { return TSysUtils::GetUserDesktopDirPath(); }

ustring TWin32BridgePlatform::InvalidPathMessage() {
  // The system's text for ERROR_INVALID_NAME.
  return Utf8ToUtf16(win32::SystemErrorMessage(ERROR_INVALID_NAME));
}

void TWin32BridgePlatform::ShowMessage(const ustring& text) {
  // FMessageTitle is the caption; no icon is shown and the answer is ignored.
  MessageBoxW(GetActiveWindow(), W(text), W(FMessageTitle), MB_OK);
}

}  // namespace vantrel
