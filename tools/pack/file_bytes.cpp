/*
 * Reads and writes whole files through binary streams, turning failures into EFileError, and
 * removes a TempFile's path when the object is destroyed.
 */
#include "tools/pack/file_bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shared/base/errors.h"

namespace vantrel::pack {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFileError("Cannot open file \"" + path + "\"");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() marks a read failure here; reaching the end sets eof and fail, which is expected.
  if (in.bad()) throw EFileError("Cannot read file \"" + path + "\"");
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw EFileError("Cannot write \"" + path + "\"");
}

TempFile::~TempFile() {
  // The error_code overload keeps the destructor from throwing, and a path already renamed away
  // just fails to be removed.
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace vantrel::pack
