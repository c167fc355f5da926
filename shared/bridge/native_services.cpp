/*
 * Carries out the bridge calls for files, the window, the shell, the clipboard and the store. Run
 * routes each function to one of four handlers; file, shell and store work goes through Answering,
 * so system errors reach the page as ECallFailed text. Every path a page gives passes through
 * Path, which applies TPathRules: syntax checks first, then, when a scope is set, canonical
 * resolution and a containment test. The same scope also travels as a TPathCheck into each file
 * operation, for its moment of use. Services, the window and transfers are optional in the setup,
 * and a call that needs a missing one fails with ECallFailed.
 */
#include "shared/bridge/native_services.h"

#include <algorithm>

#include "shared/base/json_quote.h"
#include "shared/base/str_utils.h"
#include "shared/bridge/bridge_files.h"
#include "shared/bridge/key_value_store.h"
#include "shared/config/associations.h"

namespace vantrel {

namespace {
using F = TBridgeFunction;

// Text is converted to UTF-8 before quoting, so every answer string is UTF-8 JSON.
std::string Quote(const ustring& text) { return JsonQuoteUtf8(Utf16ToUtf8(text)); }

// An empty value counts as missing, so a page cannot pass "" for a required member.
ustring Required(const TBridgeObject& data, const char16_t* name) {
  ustring value = data.ReadOptionalText(name);
  if (value.empty()) throw ECallFailed("Missing " + Utf16ToUtf8(name));
  return value;
}

// BridgeTextToInt32 gives no value for text that is not a 32-bit whole number; `name` only shapes
// the message.
int RequiredInt(const ustring& text, const char* name) {
  if (const auto value = BridgeTextToInt32(text)) return *value;
  throw ECallFailed(std::string(name) + " is not a whole number");
}

// Normal, and any value not listed, map to "normal".
const char* StateName(TWindowState state) {
  switch (state) {
    case TWindowState::Maximized:
      return "maximized";
    case TWindowState::Minimized:
      return "minimized";
    case TWindowState::Normal:
      break;
  }
  return "normal";
}

// Folders report size 0 whatever the stat holds; "modified" is modifiedMs as a plain number.
std::string StatJson(const TFileStat& stat) {
  if (!stat.exists) return "{\"exists\":false}";
  return std::string("{\"exists\":true,\"kind\":\"") + (stat.folder ? "folder" : "file") +
         "\",\"size\":" + std::to_string(stat.folder ? 0 : stat.size) +
         ",\"modified\":" + std::to_string(stat.modifiedMs) + "}";
}

// Errors of the system (EFileError and the like) become the call's answer.
template <typename Work>
auto Answering(Work work) {
  // The ECallFailed catch must come first: ECallFailed derives from EVantrelError, so the second
  // catch would otherwise rebuild it from its own text. Exceptions outside EVantrelError pass
  // through untouched.
  try {
    return work();
  } catch (const ECallFailed&) {
    throw;
  } catch (const EVantrelError& error) {
    throw ECallFailed(error.what());
  }
}
}  // namespace

// The scope's folders are made canonical once here, with the same CanonicalPath that Resolve
// applies to each path, so both sides of Contains compare resolved forms; without services the
// scope stays as given.
TPathRules::TPathRules(IBridgeServices* services, TFileScope scope) : services_(services), scope_(std::move(scope)) {
  if (services_ && scope_.IsSet())
    scope_.Canonicalize([this](const ustring& folder) { return services_->CanonicalPath(folder); });
}

ustring TPathRules::Resolve(const ustring& given, const ustring& appFolder) const {
  // The syntax checks run on the resolved path before any scope test, so they hold even with no
  // FileScope.
  const ustring path = ResolveBridgePath(given, appFolder);
  if (!IsPlainPagePath(path)) throw ECallFailed("The path holds wildcards or a NUL: " + Utf16ToUtf8(given));
  if (IsDevicePath(path)) throw ECallFailed("The path names a device, not a file: " + Utf16ToUtf8(given));
  // On Windows a colon past the drive names a stream of a file, not the
  // file (on Linux it is a letter like any other).
  const size_t drive = path.compare(0, 4, u"\\\\?\\") == 0 ? 5 : 1;
  if ((path.empty() || path[0] != u'/') && path.find(u':', drive + 1) != ustring::npos)
    throw ECallFailed("The path names a stream of a file: " + Utf16ToUtf8(given));
  // Without a scope the path is returned as resolved, not canonicalized.
  if (!scope_.IsSet()) return path;
  // With a scope but no services, or when canonicalization gives nothing, the path is refused. The
  // canonical form is tested for a device again, since resolving links yields a different path.
  const auto canonical = services_ ? services_->CanonicalPath(path) : std::nullopt;
  if (!canonical || IsDevicePath(*canonical) || !scope_.Contains(*canonical))
    throw ECallFailed(OutsideScopeText(given));
  return *canonical;
}

TPathCheck TPathRules::UseCheck() const {
  if (!scope_.IsSet()) return {};
  // The lambda holds its own copy of the scope, so the check stays usable after this TPathRules is
  // gone; it applies the same device and containment rules as Resolve.
  return [scope = scope_](const ustring& finalPath) { return !IsDevicePath(finalPath) && scope.Contains(finalPath); };
}

// A missing service fails the call with ECallFailed rather than dereferencing null; MainWindow and
// Transfers below follow the same pattern.
IBridgeServices& TNativeServices::Services() const {
  if (!setup_.services) throw ECallFailed("Not available here");
  return *setup_.services;
}

TFileTransfers& TNativeServices::Transfers() const {
  if (!setup_.transfers) throw ECallFailed("Not available here");
  return *setup_.transfers;
}

IBridgeMainWindow& TNativeServices::MainWindow() const {
  if (!setup_.window) throw ECallFailed("There is no window");
  return *setup_.window;
}

ustring TNativeServices::Path(const TBridgeObject& data, const char16_t* name) const {
  const ustring given = Required(data, name);
  // Without configured rules a scope-less default is used, so Resolve still applies its syntax
  // checks.
  static const TPathRules kNoScope;
  return (setup_.paths ? *setup_.paths : kNoScope).Resolve(given, setup_.appFolder);
}

bool TNativeServices::Run(TBridgeFunction function, const TBridgeObject& data, std::string& answer) {
  switch (function) {
    case F::ReadTextFile:
    case F::ReadFile:
    case F::WriteFile:
    case F::AppendTextFile:
    case F::FileCopy:
    case F::FileMove:
    case F::Stat:
    case F::ListDir:
    case F::CreateDir:
      // The file, shell and store handlers run inside Answering; the window handlers and
      // GetAppDataDir do not.
      answer = Answering([&] { return Files(function, data); });
      return true;
    case F::GetAppDataDir:
      // The data folder is answered as a JSON string with a trailing separator.
      answer = Quote(PathWithSeparator(setup_.appDataFolder));
      return true;
    case F::WindowGetTitle:
    case F::WindowSetTitle:
    case F::WindowGetBounds:
    case F::WindowSetBounds:
    case F::WindowMinimize:
    case F::WindowMaximize:
    case F::WindowRestore:
    case F::WindowSetAlwaysOnTop:
    case F::WindowHide:
    case F::WindowShow:
      answer = Window(function, data);
      return true;
    case F::ShellOpenExternal:
    case F::ShellOpenPath:
    case F::ShellShowInFolder:
    case F::ClipboardReadText:
    case F::ClipboardWriteText:
      answer = Answering([&] { return Shell(function, data); });
      return true;
    case F::StoreGet:
    case F::StoreSet:
    case F::StoreDelete:
    case F::StoreKeys:
      answer = Answering([&] { return Store(function, data); });
      return true;
    default:
      // False tells the caller that this function belongs elsewhere; `answer` is left untouched.
      return false;
  }
}

std::string TNativeServices::Files(TBridgeFunction function, const TBridgeObject& data) {
  // Services() is fetched first, so without services every file call fails before its arguments
  // are read; the check is built once and passed to each operation.
  IBridgeServices& services = Services();
  const TPathCheck check = Check();
  switch (function) {
    case F::ReadTextFile: {
      const ustring path = Path(data, u"filePath");
      // kMaxTextFileSize caps what is read, since the whole text goes into one JSON reply; a
      // decode with no result means the bytes are in no supported encoding.
      const std::string bytes = services.ReadWholeFile(path, kMaxTextFileSize, check);
      const auto text = DecodeTextFile(bytes);
      if (!text)
        throw ECallFailed("Not a text file in UTF-8 or UTF-16 (with its byte-order mark): " + Utf16ToUtf8(path));
      return Quote(*text);
    }
    case F::ReadFile: {
      const ustring path = Path(data, u"filePath");
      const TFileStat file = services.Stat(path, check);
      if (!file.exists || file.folder) throw ECallFailed("File not found: " + Utf16ToUtf8(path));
      // No bytes move here: the page gets an address from Transfers() to fetch the file from,
      // along with its size from the stat.
      return "{\"url\":" + Quote(Transfers().GrantRead(path)) + ",\"size\":" + std::to_string(file.size) + "}";
    }
    case F::WriteFile: {
      const ustring path = Path(data, u"filePath");
      // Only a folder at the path is refused; a missing or existing file is fine. Parent folders
      // are created now, so the later write through the granted address has a folder to land in.
      if (services.Stat(path, check).folder) throw ECallFailed("A folder of that name exists: " + Utf16ToUtf8(path));
      const ustring folder = FolderOfFilePath(path);
      if (!folder.empty()) services.CreateFolders(folder, check);
      return "{\"url\":" + Quote(Transfers().GrantWrite(path)) + "}";
    }
    case F::AppendTextFile: {
      const ustring path = Path(data, u"filePath");
      const std::string_view contents = data.ReadOptionalUtf8(u"contents");
      // Text that is not UTF-8 (lone surrogates from the page) is written as U+FFFD.
      services.AppendToFile(path, ValidUtf8(contents), check);
      return "true";
    }
    case F::FileCopy:
    case F::FileMove: {
      const ustring from = Path(data, u"from");
      const ustring to = Path(data, u"to");
      // overwrite defaults to false.
      const bool overwrite = data.ReadOptionalBoolean(u"overwrite", false);
      const TFileStat source = services.Stat(from, check);
      if (!source.exists) throw ECallFailed("File not found: " + Utf16ToUtf8(from));
      if (function == F::FileCopy) {
        // Only copying refuses a folder source; a move passes folders on to MoveFileTo.
        if (source.folder) throw ECallFailed("copyFile copies files, not folders: " + Utf16ToUtf8(from));
        services.CopyFileTo(from, to, overwrite, check);
      } else {
        services.MoveFileTo(from, to, overwrite, check);
      }
      return "true";
    }
    case F::Stat:
      return StatJson(services.Stat(Path(data, u"filePath"), check));
    case F::ListDir: {
      const ustring path = Path(data, u"dirPath");
      const TFileStat folder = services.Stat(path, check);
      if (!folder.exists || !folder.folder) throw ECallFailed("Folder not found: " + Utf16ToUtf8(path));
      std::vector<TFolderEntry> entries = services.ListFolder(path, check);
      // Entries are sorted by name in code-unit order, so the listing does not follow the order
      // the system returned.
      std::sort(entries.begin(), entries.end(),
                [](const TFolderEntry& a, const TFolderEntry& b) { return a.name < b.name; });
      std::string json = "[";
      for (const TFolderEntry& entry : entries) {
        // A size above 1 means an entry already follows the "[", so commas go only between
        // entries.
        if (json.size() > 1) json += ',';
        json += "{\"name\":" + Quote(entry.name) + ",\"kind\":\"" + (entry.folder ? "folder" : "file") +
                "\",\"size\":" + std::to_string(entry.folder ? 0 : entry.size) + "}";
      }
      return json + "]";
    }
    case F::CreateDir: {
      const ustring path = Path(data, u"dirPath");
      const TFileStat existing = services.Stat(path, check);
      // An existing folder is not refused here, only a file of that name.
      if (existing.exists && !existing.folder) throw ECallFailed("A file of that name exists: " + Utf16ToUtf8(path));
      services.CreateFolders(path, check);
      return "true";
    }
    default:
      return "null";
  }
}

std::string TNativeServices::Window(TBridgeFunction function, const TBridgeObject& data) {
  // MainWindow() throws before any argument is read when the setup has no window.
  IBridgeMainWindow& window = MainWindow();
  switch (function) {
    case F::WindowGetTitle:
      return Quote(window.Title());
    case F::WindowSetTitle:
      window.SetTitle(data.ReadOptionalText(u"title"));
      return "true";
    case F::WindowGetBounds: {
      const TWindowBounds b = window.Bounds();
      return "{\"left\":" + std::to_string(b.left) + ",\"top\":" + std::to_string(b.top) +
             ",\"width\":" + std::to_string(b.width) + ",\"height\":" + std::to_string(b.height) + ",\"state\":\"" +
             StateName(window.WindowState()) + "\",\"alwaysOnTop\":" + (window.AlwaysOnTop() ? "true" : "false") +
             ",\"visible\":" + (window.Visible() ? "true" : "false") + "}";
    }
    case F::WindowSetBounds: {
      // Starts from the current bounds, so omitted or empty members keep their values: {width:
      // "800"} changes only the width. Each member given must parse as a whole number, and the
      // merged width and height must both be above 0.
      TWindowBounds b = window.Bounds();
      const struct {
        const char16_t* name;
        int* field;
      } members[] = {{u"left", &b.left}, {u"top", &b.top}, {u"width", &b.width}, {u"height", &b.height}};
      for (const auto& member : members) {
        const ustring text = data.ReadOptionalText(member.name);
        if (!text.empty()) *member.field = RequiredInt(text, Utf16ToUtf8(member.name).c_str());
      }
      if (b.width <= 0 || b.height <= 0) throw ECallFailed("width and height must be above 0");
      window.SetBounds(b);
      return "true";
    }
    case F::WindowMinimize:
      window.SetWindowState(TWindowState::Minimized);
      return "true";
    case F::WindowMaximize:
      window.SetWindowState(TWindowState::Maximized);
      return "true";
    case F::WindowRestore:
      window.SetWindowState(TWindowState::Normal);
      return "true";
    case F::WindowSetAlwaysOnTop:
      // onTop defaults to true, so a call without it pins the window.
      window.SetAlwaysOnTop(data.ReadOptionalBoolean(u"onTop", true));
      return "true";
    case F::WindowHide:
      window.SetVisible(false);
      return "true";
    case F::WindowShow:
      window.SetVisible(true);
      return "true";
    default:
      return "null";
  }
}

std::string TNativeServices::Shell(TBridgeFunction function, const TBridgeObject& data) {
  IBridgeServices& services = Services();
  switch (function) {
    case F::ShellOpenExternal: {
      const ustring url = Required(data, u"url");
      // Only the address's form is tested here, by IsExternalAddress.
      if (!IsExternalAddress(url))
        throw ECallFailed("Only http, https and mailto addresses are opened: " + Utf16ToUtf8(url));
      services.ShellOpen(url);
      return "true";
    }
    case F::ShellOpenPath: {
      const ustring path = Path(data, u"filePath");
      const TFileStat target = services.Stat(path, Check());
      if (!target.exists) throw ECallFailed("File not found: " + Utf16ToUtf8(path));
      // A folder is shown, never handed to the shell by name: one named
      // "x.exe" or "y.lnk" would be taken for what its name says.
      if (target.folder) {
        services.ShowInFolder(path);
        return "true";
      }
      // A file whose extension IsRunnableFileType lists is refused; any other file goes to the
      // shell by its path.
      if (IsRunnableFileType(path)) throw ECallFailed("Programs and scripts are not opened: " + Utf16ToUtf8(path));
      services.ShellOpen(path);
      return "true";
    }
    case F::ShellShowInFolder: {
      const ustring path = Path(data, u"filePath");
      if (!services.Stat(path, Check()).exists) throw ECallFailed("File not found: " + Utf16ToUtf8(path));
      services.ShowInFolder(path);
      return "true";
    }
    case F::ClipboardReadText:
      // The clipboard calls need services but no path.
      return Quote(services.ReadClipboardText());
    case F::ClipboardWriteText:
      services.WriteClipboardText(data.ReadOptionalText(u"text"));
      return "true";
    default:
      return "null";
  }
}

std::string TNativeServices::Store(TBridgeFunction function, const TBridgeObject& data) {
  // This is checked first, so a missing data folder is reported ahead of missing services.
  if (setup_.appDataFolder.empty()) throw ECallFailed("The application has no data folder");
  // A fresh store object for each call: nothing is cached here between calls.
  TKeyValueStore store(Services(), setup_.appDataFolder);
  switch (function) {
    case F::StoreGet:
      // Missing members read as empty text, so a call without "key" acts on the empty key;
      // valueJson goes to the store as raw UTF-8 for it to validate.
      return store.Get(Utf16ToUtf8(data.ReadOptionalText(u"key")));
    case F::StoreSet:
      store.Set(Utf16ToUtf8(data.ReadOptionalText(u"key")), data.ReadOptionalUtf8(u"valueJson"));
      return "true";
    case F::StoreDelete:
      return store.Delete(Utf16ToUtf8(data.ReadOptionalText(u"key"))) ? "true" : "false";
    case F::StoreKeys:
      return store.KeysJson();
    default:
      return "null";
  }
}

bool IsRunnableFileType(const ustring& path) {
  // Windows ignores trailing dots and spaces of a name.
  ustring_view name(path);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  // The last of '.', '\\' or '/' decides, and a separator there means the name has no extension:
  // "C:\v1.2\readme" ends at '\\' and is not runnable, while "run.EXE. " trims to "run.EXE" and
  // checks "EXE".
  const size_t dot = name.find_last_of(u".\\/");
  if (dot == ustring_view::npos || name[dot] != u'.') return false;
  return IsRunnableExtension(Utf16ToUtf8(name.substr(dot + 1)));
}

bool IsExternalAddress(const ustring& url) {
  for (const char16_t c : url)
    if (c <= u' ' || c == 0x7F) return false;  // no spaces or control characters anywhere
  const std::string lower = AsciiLower(Utf16ToUtf8(url));
  const auto starts = [&](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
  // A mailto: address needs at least one character after the colon.
  if (starts("mailto:")) return lower.size() > 7;
  for (const char* scheme : {"http://", "https://"}) {
    if (starts(scheme)) {
      const size_t host = std::string(scheme).size();
      return lower.size() > host && lower[host] != '/';
    }
  }
  return false;
}

}  // namespace vantrel
