#pragma once
// A range of a file as a byte source, read as it is asked for; the file is
// opened at once, so one that cannot be opened is found then.
#include <algorithm>
#include <cstdint>

#include "platform/binary_file.h"
#include "shared/base/byte_source.h"

namespace vantrel {

class TFileRangeSource final : public TByteSource {
 public:
  TFileRangeSource(const ustring& path, uint64_t offset, uint64_t length)
      : file_(path, BinaryFile::Mode::Read), left_(length), size_(length) {
    if (offset > 0) file_.Seek(offset);
  }
  uint64_t Size() const override { return size_; }
  size_t Read(uint8_t* buffer, size_t size) override {
    const size_t got = file_.Read(buffer, static_cast<size_t>(std::min<uint64_t>(size, left_)));
    left_ -= got;
    return got;
  }

 private:
  BinaryFile file_;
  uint64_t left_, size_;
};

}  // namespace vantrel
