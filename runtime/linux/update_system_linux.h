#pragma once
// The updater's system on Linux: downloads through libsoup (the engine's
// own HTTP library, with the system's certificates), files through
// write-flush-rename, processes through posix_spawn.
#include "shared/update/update_system.h"

namespace vantrel {

class TLinuxUpdateSystem : public IUpdateSystem {
 public:
  std::string Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) override;
  std::string ManagedElsewhere(const std::string& program) override;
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
