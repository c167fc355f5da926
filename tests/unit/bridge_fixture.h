/*
 * Builds in-memory doubles of the bridge's platform, main window and file services, and a gtest
 * fixture that wires them into a TBrowserExternalModule. FakePlatform and FakeServices answer from
 * fields a test sets beforehand and record what a command did to files, folders, dialogs and
 * messages. FakeMainWindow logs each border and state change as text. BridgeFixture::SetUp
 * attaches the module to the test form, zip, window and INI, then clears the transcript. Call then
 * hands one message to the module, runs the deferred work as the message loop would, and reads the
 * single posted reply back from the transcript.
 */
#pragma once
// Fakes of the system and the main window for the script bridge's tests,
// and a fixture that sends calls and reads the replies from the WebView2
// double's transcript.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "shared/bridge/bridge_functions.h"
#include "shared/base/errors.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/config/mem_ini_file.h"
#include "shared/package/zip_archive.h"
#include "tests/unit/test_form.h"

namespace vantrel::test {

using F = TBridgeFunction;

// Existence is answered only from `files` and `folders`. File, folder and message dialogs answer
// with dialogAnswer, multipleAnswer and boxAnswer. Every call leaves a trace in dialogs, messages,
// createdFolders or `later` for the test to inspect.
class FakePlatform : public IBridgePlatform {
 public:
  // Keys are paths exactly as the command passes them, with no normalizing, so "C:/data/a.txt" and
  // "C:\\data\\a.txt" are different files here.
  std::map<ustring, std::string> files;  // path -> bytes
  // ForceDirectories only appends to createdFolders; `folders` is changed only by tests and
  // DeleteDirectory.
  std::vector<ustring> folders, createdFolders, messages;
  std::vector<std::pair<TFileDialogKind, TFileDialogSettings>> dialogs;
  // When empty, the file and folder dialogs return nullopt; after its reset, OpenFile answers such
  // a dialog with an empty string.
  std::optional<ustring> dialogAnswer;
  // WriteWholeFile stores the bytes only when Status is Written. Tests that write successfully
  // rely on the default value, and set another status to make a write fail with its message.
  TWriteFileResult writeResult;

  // Runs inside ShowFileDialog, after the dialog is logged and before it answers, so a test can
  // deliver messages while a dialog is open. ShowOpenFilesDialog does not call it.
  std::function<void()> whileDialogIsOpen;  // what the dialog's message loop delivers

  std::optional<ustring> ShowFileDialog(TFileDialogKind kind, const TFileDialogSettings& settings) override {
    dialogs.emplace_back(kind, settings);
    if (whileDialogIsOpen) whileDialogIsOpen();
    return dialogAnswer;
  }
  std::vector<ustring> ShowOpenFilesDialog(const TFileDialogSettings& settings) override {
    dialogs.emplace_back(TFileDialogKind::Open, settings);
    return multipleAnswer;
  }
  // Folder dialogs are logged to `messages` with their title, not to `dialogs`.
  std::optional<ustring> ShowFolderDialog(const ustring& title) override {
    messages.push_back(u"folder dialog: " + title);
    return dialogAnswer;
  }
  bool ShowMessageBox(const ustring& text, bool confirm) override {
    messages.push_back((confirm ? u"confirm: " : u"message: ") + text);
    return boxAnswer;
  }
  std::vector<ustring> multipleAnswer;
  // Confirmations are accepted unless a test sets false.
  bool boxAnswer = true;
  bool FileExists(const ustring& path) override { return files.count(path) > 0; }
  // Returns false for an unknown path, which the delete command passes on as its reply. The path
  // check is ignored.
  bool RemoveFile(const ustring& path, const TPathCheck& = {}) override { return files.erase(path) > 0; }
  bool DirectoryExists(const ustring& path) override {
    return std::find(folders.begin(), folders.end(), path) != folders.end();
  }
  // Folders are matched exactly as stored, so "\\\\?\\C:\\a" and "C:\\a" are separate entries.
  bool DeleteDirectory(const ustring& path, const TPathCheck& = {}) override {
    // As the system's shell operation: it deletes a file just as well.
    if (files.erase(path) > 0) return true;
    const auto found = std::find(folders.begin(), folders.end(), path);
    if (found == folders.end()) return false;
    folders.erase(found);
    return true;
  }
  void ForceDirectories(const ustring& path, const TPathCheck& = {}) override { createdFolders.push_back(path); }
  TWriteFileResult WriteWholeFile(const ustring& path, const std::string& bytes, const TPathCheck& = {}) override {
    if (writeResult.Status == TWriteFileStatus::Written) files[path] = bytes;
    return writeResult;
  }
  ustring GetTempDirPath() override { return u"C:\\Users\\ana\\AppData\\Local\\Temp\\"; }
  ustring GetUserDocumentsDirPath() override { return u"C:\\Users\\ana\\Documents\\"; }
  ustring GetUserDesktopDirPath() override { return u"C:\\Users\\ana\\Desktop\\"; }
  void ShowMessage(const ustring& text) override { messages.push_back(text); }
  // Only queues the work; nothing runs until RunLaterWork, so deferred work has had no effect by
  // the time the handler returns.
  void RunLater(std::function<void()> work) override { later.push_back(std::move(work)); }
  // What the message loop runs once the handler returned.
  std::deque<std::function<void()>> later;
  // Runs in FIFO order until the queue is empty, including work queued by work that is running
  // now.
  void RunLaterWork() {
    while (!later.empty()) {
      // The item is moved out and popped before it runs, so anything it queues lands behind the
      // items already waiting.
      auto work = std::move(later.front());
      later.pop_front();
      work();
    }
  }
  ustring InvalidPathMessage() override { return u"The filename is incorrect."; }
};

// The getters return what the setters stored. Only SetBorderStyle and SetWindowState append to
// `changes`, which is what tests compare.
class FakeMainWindow : public IBridgeMainWindow {
 public:
  std::vector<std::string> changes;
  void SetBorderStyle(TFormBorderStyle style) override {
    // The enum's integer value is logged, so tests expect text such as "border 0".
    changes.push_back("border " + std::to_string(static_cast<int>(style)));
  }
  void SetWindowState(TWindowState state) override {
    // Any state other than Maximized or Minimized is logged as "normal".
    changes.push_back(state == TWindowState::Maximized   ? "maximized"
                      : state == TWindowState::Minimized ? "minimized"
                                                         : "normal");
    this->state = state;
  }
  TWindowState WindowState() const override { return state; }
  ustring Title() const override { return title; }
  void SetTitle(const ustring& value) override { title = value; }
  TWindowBounds Bounds() const override { return bounds; }
  void SetBounds(const TWindowBounds& value) override { bounds = value; }
  bool AlwaysOnTop() const override { return onTop; }
  void SetAlwaysOnTop(bool value) override { onTop = value; }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override { visible = value; }
  bool visible = true;
  TWindowState state = TWindowState::Normal;
  ustring title = u"Demo";
  TWindowBounds bounds{100, 50, 800, 600};
  bool onTop = false;
};

// The system's files in memory, by Windows paths as the canonical form
// makes them: "\\" separators, no "." or "..", links resolved.
class FakeServices : public IBridgeServices {
 public:
  // Keyed by the normalized form. Unlike FakePlatform, every lookup goes through Normal, so
  // "C:/a/./b.txt" finds "C:\\a\\b.txt".
  std::map<ustring, std::string> files;
  // The application folder's chain exists from the start, so CreateFolders under it stops at
  // "C:\\Apps\\Demo".
  std::vector<ustring> folders{u"C:", u"C:\\Apps", u"C:\\Apps\\Demo"};
  // When set, each operation that calls AtUse copies it over `links` first. A path can then
  // resolve one way when a command checks it and another way when the operation runs.
  std::optional<std::map<ustring, ustring>> linksAtUse;  // `links` once an operation runs
  // Each entry replaces a leading folder `from` with `to`, matched at whole components and in
  // exact case.
  std::map<ustring, ustring> links;                      // a folder that leads elsewhere, and where
  // Makes AppendToFile and ReplaceFileContents throw the system's disk-full text, after their path
  // check.
  bool diskFull = false;
  std::vector<ustring> opened, shown, locks;
  ustring clipboard;

  // Example: "\\\\?\\C:/a/./b/../c" becomes "\\\\?\\C:\\a\\.\\b\\..\\c", loses its long-path
  // prefix, and gives the parts C:, a, c, so the result is "C:\\a\\c". Empty parts are dropped, so
  // a UNC path's leading separators disappear as well.
  static ustring Normal(const ustring& path) {
    ustring text = path;
    for (auto& c : text)
      if (c == u'/') c = u'\\';
    if (text.rfind(u"\\\\?\\", 0) == 0) text = text.substr(4);
    std::vector<ustring> parts;
    size_t start = 0;
    // The `<=` reads the part after the last separator. A trailing separator yields an empty part,
    // which is skipped.
    while (start <= text.size()) {
      size_t end = text.find(u'\\', start);
      if (end == ustring::npos) end = text.size();
      const ustring part = text.substr(start, end - start);
      if (part == u"..") {
        // The first part (the drive) is never popped, so "C:\\..\\x" gives "C:\\x".
        if (parts.size() > 1) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    ustring joined;
    for (const auto& part : parts) joined += (joined.empty() ? u"" : u"\\") + part;
    return joined;
  }
  // The check as the system makes it: on where the path leads when the
  // operation runs (`links` may have changed since the path was resolved).
  void AtUse(const ustring& path, const TPathCheck& check) {
    if (linksAtUse) links = *linksAtUse;  // another process swapped a folder meanwhile
    if (!check) return;
    const auto real = CanonicalPath(path);
    if (!real || !check(*real)) throw EFileError(OutsideScopeText(path));
  }
  // Device paths have no canonical form. Links are applied in the map's order, then existing files
  // and then folders are matched ignoring ASCII case, and the stored spelling is returned.
  // Example: with a link "C:\\Apps\\Demo\\out" to "D:\\x", "C:/Apps/Demo/out/a.txt" gives
  // "D:\\x\\a.txt". A path matching nothing comes back normalized but not re-cased.
  std::optional<ustring> CanonicalPath(const ustring& path) override {
    if (path.rfind(u"\\\\.\\", 0) == 0) return std::nullopt;
    ustring normal = Normal(path);
    for (const auto& [from, to] : links)
      if (normal == from || normal.rfind(from + u"\\", 0) == 0) normal = to + normal.substr(from.size());
    // As on the disk: the letters of what exists in their stored case.
    const auto same = [&](const ustring& known) {
      // Only ASCII letters are folded; other letters must match exactly.
      return AsciiLower(Utf16ToUtf8(known)) == AsciiLower(Utf16ToUtf8(normal));
    };
    for (const auto& [name, bytes] : files)
      if (same(name)) return name;
    for (const auto& name : folders)
      if (same(name)) return name;
    return normal;
  }
  bool IsFolder(const ustring& path) const { return std::find(folders.begin(), folders.end(), path) != folders.end(); }
  // The lookup uses Normal, not CanonicalPath, so links and case change only what the check sees,
  // not which entry is read. This holds for every operation below. A folder is answered before
  // files are searched.
  TFileStat Stat(const ustring& path, const TPathCheck& check = {}) override {
    AtUse(path, check);
    const ustring normal = Normal(path);
    if (IsFolder(normal)) return {true, true, 0, 1700000000000};
    const auto found = files.find(normal);
    if (found == files.end()) return {};
    return {true, false, found->second.size(), 1700000000000};
  }
  std::string ReadWholeFile(const ustring& path, uint64_t maxSize, const TPathCheck& check = {}) override {
    AtUse(path, check);
    const auto found = files.find(Normal(path));
    if (found == files.end()) throw EFileError("Cannot open file \"" + Utf16ToUtf8(path) + "\". Not found.");
    // The comparison is strict, so a file of exactly maxSize is returned.
    if (found->second.size() > maxSize) throw EFileError("The file is too large");
    return found->second;
  }
  void AppendToFile(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) override {
    AtUse(path, check);
    if (diskFull) throw EFileError("There is not enough space on the disk.");
    files[Normal(path)] += bytes;
  }
  // Both ends are checked before anything changes. The existence test on `to` passes no check, so
  // it cannot throw for scope.
  void CopyFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) override {
    AtUse(from, check);
    AtUse(to, check);
    if (!overwrite && Stat(to).exists) throw EFileError("The file exists.");
    files[Normal(to)] = files.at(Normal(from));
  }
  // Copy first, then erase. If the copy throws, the source stays.
  void MoveFileTo(const ustring& from, const ustring& to, bool overwrite, const TPathCheck& check = {}) override {
    CopyFileTo(from, to, overwrite, check);
    files.erase(Normal(from));
  }
  // Lists direct children only, files before folders, each in its container's order.
  std::vector<TFolderEntry> ListFolder(const ustring& path, const TPathCheck& check = {}) override {
    AtUse(path, check);
    const ustring folder = Normal(path) + u"\\";
    std::vector<TFolderEntry> entries;
    const auto isChild = [&](const ustring& item) {
      // With folder "C:\\Apps\\" , "C:\\Apps\\Demo" is a child; "C:\\Apps\\Demo\\data" is not,
      // because a separator follows.
      return item.rfind(folder, 0) == 0 && item.find(u'\\', folder.size()) == ustring::npos;
    };
    for (const auto& [name, bytes] : files)
      if (isChild(name)) entries.push_back({name.substr(folder.size()), false, bytes.size()});
    for (const auto& name : folders)
      if (isChild(name)) entries.push_back({name.substr(folder.size()), true, 0});
    return entries;
  }
  // Walks up from the path, adding each missing folder until an existing one is reached, deepest
  // first. "C:\\Apps\\Demo\\out\\new" adds "...\\out\\new" and then "...\\out".
  void CreateFolders(const ustring& path, const TPathCheck& check = {}) override {
    AtUse(path, check);
    ustring normal = Normal(path);
    while (!normal.empty() && !IsFolder(normal)) {
      folders.push_back(normal);
      const size_t last = normal.find_last_of(u'\\');
      normal = last == ustring::npos ? ustring() : normal.substr(0, last);
    }
  }
  void ReplaceFileContents(const ustring& path, const std::string& bytes, const TPathCheck& check = {}) override {
    AtUse(path, check);
    if (diskFull) throw EFileError("There is not enough space on the disk.");
    files[Normal(path)] = bytes;
  }
  // The source is read whole before writing, so the path check and diskFull apply as for
  // ReplaceFileContents.
  void ReplaceFileFrom(const ustring& path, TByteSource& source, const TPathCheck& check = {}) override {
    std::string bytes = ReadAll(source);
    ReplaceFileContents(path, bytes, check);
  }
  // UINT64_MAX lifts the size limit; only the path check can refuse.
  std::shared_ptr<TByteSource> OpenFileSource(const ustring& path, const TPathCheck& check = {}) override {
    return std::make_shared<TMemoryByteSource>(ReadWholeFile(path, UINT64_MAX, check));
  }
  void ShellOpen(const ustring& target) override { opened.push_back(target); }
  void ShowInFolder(const ustring& path) override { shown.push_back(path); }
  ustring ReadClipboardText() override { return clipboard; }
  void WriteClipboardText(const ustring& text) override { clipboard = text; }
  // Records the name and runs the work at once, on the caller's thread.
  void WithInstanceLock(const ustring& name, const std::function<void()>& work) override {
    locks.push_back(name);
    work();
  }
};

// Members are built in declaration order, so `platform` exists before `module`, which takes it in
// its constructor; `module` must stay declared below it.
class BridgeFixture : public ::testing::Test, public StandInFixture {
 protected:
  // The browser is parented and settled before the module is attached. The transcript is cleared
  // last so that setup traffic never appears in Replies.
  void SetUp() override {
    form.SetAppDirPath(u"C:\\Apps\\Demo\\");
    form.Browser().ParentChanged(true);
    form.Browser().Settle();
    module.SetBrowserForm(&form);
    module.SetExeZip(&zip);
    module.SetMainForm(&window);
    module.SetProjectINI(&ini);
    session->transcript().Clear();
  }

  // The replies posted to the page since the last call.
  std::vector<std::string> Replies() {
    // Only transcript records whose "call" is PostWebMessageAsJson count, and their "json" string
    // is the reply. Clearing afterwards means consecutive Replies calls see only new posts.
    std::vector<std::string> replies;
    for (const auto& line : Transcript()) {
      rapidjson::Document record;
      record.Parse(line.c_str());
      if (record.IsObject() && record.HasMember("call") && record["call"] == "PostWebMessageAsJson")
        replies.emplace_back(record["json"].GetString());
    }
    session->transcript().Clear();
    return replies;
  }
  // Sends one call and returns its reply, or "" when none was posted.
  std::string Call(const std::string& json, const ustring& source = u"file:///index.html") {
    // The default source is an application page under the fixture's origin rules.
    module.HandleWebMessage(source, u"", U(json));
    // Deferred commands such as dialogs run here, so their reply is posted before the transcript
    // is read.
    platform.RunLaterWork();
    const auto replies = Replies();
    // More than one reply to a single message fails the test but still returns the first.
    EXPECT_LE(replies.size(), 1u) << json;
    return replies.empty() ? std::string() : replies[0];
  }
  std::string Call(F function, const std::string& data) {
    // Uses uuid "c-1", the one Reply writes.
    return Call("{\"id\":" + std::to_string(static_cast<int>(function)) + ",\"uuid\":\"c-1\",\"data\":" + data + "}");
  }
  // Rebuilds the module's exact reply text, spacing included. `result` is inserted raw, so callers
  // pass JSON: Reply("\"x\"") for a string, Reply("true") for a boolean.
  static std::string Reply(const std::string& result, bool success = true) {
    return "{\"uuid\": \"c-1\", \"success\": " + std::string(success ? "true" : "false") + ", \"result\": " + result +
           "}";
  }

  TestForm form{session};
  FakePlatform platform;
  FakeMainWindow window;
  TZipArchive zip;
  TMemIniFile ini;
  TBrowserExternalModule module{platform};
};

}  // namespace vantrel::test
