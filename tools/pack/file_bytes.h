#pragma once
// Whole files as bytes, for the packer's inputs and outputs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::pack {

// Throws EFileError when the file cannot be opened or read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Creates or replaces the file; throws EFileError when it cannot be written.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// A file the packer writes on its way to an output: removed when the owner
// goes, unless it was renamed into place meanwhile.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vantrel::pack
