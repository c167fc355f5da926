#pragma once
// Bytes read in order, a block at a time, by whoever holds the source (a
// response body read by the browser on its own thread): a package entry, a
// range of a file, bytes in memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace vantrel {

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // How many bytes it gives in all.
  virtual uint64_t Size() const = 0;
  // Up to `size` more bytes into `buffer`; 0 at the end. Throws when the
  // bytes cannot be read (damaged data, a failing disk).
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
};

class TMemoryByteSource final : public TByteSource {
 public:
  explicit TMemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t Read(uint8_t* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Everything the source still gives.
inline std::string ReadAll(TByteSource& source) {
  std::string bytes;
  uint8_t chunk[65536];
  for (size_t got; (got = source.Read(chunk, sizeof chunk)) > 0;) bytes.append(reinterpret_cast<char*>(chunk), got);
  return bytes;
}

}  // namespace vantrel
