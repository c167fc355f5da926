// Memory of one large writeTextFile call, from the browser's UTF-16 message
// to the file's bytes on the disk: the peak above what the process held
// before the message came, as a multiple of the text's size. The browser's
// own copy of the message (UTF-16, twice the text) is counted: the program
// receives it in its memory. Usage: vantrel_bridge_write_bench [MB (200)]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/binary_file.h"
#include "shared/bridge/bridge_functions.h"
#include "shared/bridge/browser_external_module.h"

using namespace vantrel;

namespace {

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size() + 1);
  }
  return -1;
}

class DiskPlatform final : public IBridgePlatform {
 public:
  std::optional<ustring> ShowFileDialog(TFileDialogKind, const TFileDialogSettings&) override { return {}; }
  std::vector<ustring> ShowOpenFilesDialog(const TFileDialogSettings&) override { return {}; }
  std::optional<ustring> ShowFolderDialog(const ustring&) override { return {}; }
  bool ShowMessageBox(const ustring&, bool) override { return false; }
  bool FileExists(const ustring&) override { return false; }
  bool RemoveFile(const ustring&, const TPathCheck&) override { return false; }
  bool DirectoryExists(const ustring&) override { return false; }
  bool DeleteDirectory(const ustring&, const TPathCheck&) override { return false; }
  void ForceDirectories(const ustring&, const TPathCheck&) override {}
  TWriteFileResult WriteWholeFile(const ustring& path, const std::string& bytes, const TPathCheck&) override {
    BinaryFile file(path, BinaryFile::Mode::CreateTruncate);
    file.Write(bytes.data(), bytes.size());
    written = bytes.size();
    return {};
  }
  ustring GetTempDirPath() override { return {}; }
  ustring GetUserDocumentsDirPath() override { return {}; }
  ustring GetUserDesktopDirPath() override { return {}; }
  void ShowMessage(const ustring&) override {}
  void RunLater(std::function<void()> work) override { work(); }
  ustring InvalidPathMessage() override { return {}; }
  size_t written = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t mb = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 200;
  const size_t size = mb << 20;
  // A relative path: the bridge reads it beside the program (here: the
  // temporary folder, made the working folder).
  if (chdir(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") != 0) return 1;
  const std::string path = "vantrel-bridge-write-bench.txt";
  DiskPlatform platform;
  TBrowserExternalModule module(platform);

  const long before = StatusKb("VmRSS");
  {
    // The message as WebView2 hands it over: JSON in UTF-16.
    ustring json = u"{\"id\":" + Utf8ToUtf16(std::to_string(static_cast<int>(TBridgeFunction::WriteTextFile))) +
                   u",\"uuid\":\"w\",\"data\":{\"filePath\":\"" + Utf8ToUtf16(path) + u"\",\"contents\":\"";
    json.reserve(json.size() + size + 64);
    for (size_t i = 0; i < size; ++i) {
      if (i % 100 == 99) {
        json += u"\\n";  // a line end, escaped as JSON writes it
      } else {
        json.push_back(static_cast<char16_t>(u'a' + i % 26));
      }
    }
    json += u"\"}}";
    // Peak memory counted from here (the kernel resets VmHWM on "5").
    std::ofstream("/proc/self/clear_refs") << "5";
    std::string utf8 = Utf16ToUtf8(json);
    ustring().swap(json);  // the browser's copy is freed once converted
    module.HandleWebMessage(u"file:///index.html", u"", std::move(utf8));
  }
  const long peak = StatusKb("VmHWM");
  std::remove(path.c_str());
  if (platform.written < size) {
    std::fprintf(stderr, "the text was not written: %s\n", module.LastCallError().c_str());
    return 1;
  }
  const double text = static_cast<double>(size) / 1024;
  std::printf(
      "writeTextFile of %zu MB: peak %.0f MiB above the start, %.2f x the text (browser's UTF-16 copy included: 2.00 "
      "x)\n",
      mb, (peak - before) / 1024.0, (peak - before) / text);
  return 0;
}
