// The bridge's call reader and dispatcher: any text as a web message, against
// a platform and services that answer without touching the system, with
// every group allowed and a file scope set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "shared/bridge/browser_external_module.h"
#include "shared/config/mem_ini_file.h"
#include "tests/unit/inert_bridge_platform.h"

namespace {
using namespace vantrel;

// Every file exists and holds a small store; nothing is written anywhere.
class InertServices : public IBridgeServices {
 public:
  // Returns the path unchanged, so every path is taken as its own canonical form.
  std::optional<ustring> CanonicalPath(const ustring& path) override { return path; }
  // Every stat gives the same fixed answer, whatever the path or check.
  TFileStat Stat(const ustring&, const TPathCheck&) override { return {true, false, 9, 0}; }
  // Every read yields the same small JSON text, whatever the path or limit.
  std::string ReadWholeFile(const ustring&, uint64_t, const TPathCheck&) override { return "{\"k\":[1]}"; }
  void AppendToFile(const ustring&, const std::string&, const TPathCheck&) override {}
  void CopyFileTo(const ustring&, const ustring&, bool, const TPathCheck&) override {}
  void MoveFileTo(const ustring&, const ustring&, bool, const TPathCheck&) override {}
  // Every folder lists one entry.
  std::vector<TFolderEntry> ListFolder(const ustring&, const TPathCheck&) override { return {{u"a", false, 1}}; }
  void CreateFolders(const ustring&, const TPathCheck&) override {}
  void ReplaceFileContents(const ustring&, const std::string&, const TPathCheck&) override {}
  // Drains the source, so a stream handed in is read to its end.
  void ReplaceFileFrom(const ustring&, TByteSource& source, const TPathCheck&) override { ReadAll(source); }
  std::shared_ptr<TByteSource> OpenFileSource(const ustring&, const TPathCheck&) override {
    // Every opened file is a fresh memory source holding the same five bytes.
    return std::make_shared<TMemoryByteSource>("bytes");
  }
  void ShellOpen(const ustring&) override {}
  void ShowInFolder(const ustring&) override {}
  ustring ReadClipboardText() override { return u"text"; }
  void WriteClipboardText(const ustring&) override {}
  // Runs the work at once, with no lock taken.
  void WithInstanceLock(const ustring&, const std::function<void()>& work) override { work(); }
};

// Getters return constants that no setter changes.
class InertWindow : public IBridgeMainWindow {
 public:
  void SetBorderStyle(TFormBorderStyle) override {}
  void SetWindowState(TWindowState) override {}
  TWindowState WindowState() const override { return TWindowState::Normal; }
  ustring Title() const override { return u"t"; }
  void SetTitle(const ustring&) override {}
  TWindowBounds Bounds() const override { return {0, 0, 800, 600}; }
  void SetBounds(const TWindowBounds&) override {}
  bool AlwaysOnTop() const override { return false; }
  void SetAlwaysOnTop(bool) override {}
  bool Visible() const override { return true; }
  void SetVisible(bool) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static objects last across inputs; the INI is set to the same lines for each input,
  // granting every group and a file scope.
  static test::InertBridgePlatform platform;
  static InertServices services;
  static InertWindow window;
  static TMemIniFile ini;
  ini.SetStrings(
      {u"[App]", u"Allow=files.read,files.write,shell,window,clipboard,store", u"FileScope=$APPDATA;$TEMP;C:\\data"});
  // A fresh module is made for each input and wired to the shared inert objects before the message
  // arrives.
  TBrowserExternalModule module(platform);
  module.SetMainForm(&window);
  module.SetProjectINI(&ini);
  module.SetServices(&services, u"C:\\AppData\\app\\");
  const ustring text = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  // The same decoded text is passed as both arguments.
  module.HandleWebMessage(text, text);
  return 0;
}
