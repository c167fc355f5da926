#pragma once
// The updater's system on Windows: downloads through WinHTTP (the system's
// proxy settings and certificate checks), files through atomic writes and
// renames, processes through CreateProcess.
#include "shared/update/update_system.h"

namespace vantrel {

class TWin32UpdateSystem : public IUpdateSystem {
 public:
  std::string Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) override;
  bool FolderWritable(const std::string& folder) override;
  bool FileExists(const std::string& path) override;
  bool SamePath(const std::string& a, const std::string& b) override;
  std::string ReadFile(const std::string& path, uint64_t upTo) override;
  void CopyWholeFile(const std::string& from, const std::string& to) override;
  void WriteWholeFile(const std::string& path, const std::string& bytes, bool program) override;
  void MoveFileOver(const std::string& from, const std::string& to) override;
  void RemoveFile(const std::string& path) override;
  uint32_t ProcessId() override;
  bool WaitForProcessEnd(uint32_t pid, std::chrono::milliseconds limit) override;
  void Pause(std::chrono::milliseconds time) override;
  void StartProgram(const std::string& path, const std::vector<std::string>& args) override;
};

}  // namespace vantrel
