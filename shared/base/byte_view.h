#pragma once
// Bytes in memory (a buffer or a mapped file) that stay valid as long as
// their owner lives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace vantrel {

struct TByteView {
  std::shared_ptr<const void> owner;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Copies `size` bytes from `offset` of the view without touching its pages
  // (a mapped file reads them from the file); empty: straight from `data`.
  // Bulk reads that pass through once (a long answer, a seek) use it, so the
  // pages they pass do not stay counted as the process's memory.
  std::function<void(uint64_t offset, uint8_t* out, size_t size)> copy;

  void CopyOut(uint64_t offset, uint8_t* out, size_t count) const {
    if (copy) {
      copy(offset, out, count);
    } else if (count > 0) {
      std::memcpy(out, data + offset, count);
    }
  }
};

}  // namespace vantrel
