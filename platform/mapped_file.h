#pragma once
// A whole file mapped read-only into memory: its bytes cost only the pages
// that are read, and stay valid as long as the object lives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/base/ustring.h"

namespace vantrel {

class TMappedFile {
 public:
  // Throws EFileError naming the file and the system's reason.
  static std::shared_ptr<const TMappedFile> Open(const ustring& path);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const uint8_t* Data() const { return data_; }
  uint64_t Size() const { return size_; }
  // Copies bytes of the file without touching the mapping: pages read
  // through a mapping count as the process's memory until the system takes
  // them back, those read from the file only as the system's cache. Any
  // thread. Throws EFileError when the file cannot be read.
  void ReadAt(uint64_t offset, void* buffer, size_t size) const;

 private:
  TMappedFile() = default;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  [[maybe_unused]] void* handle_ = nullptr;  // the system's mapping object, where it has one
  void* file_ = nullptr;                     // the file, for ReadAt (a handle, or a descriptor)
  // One read at a time on the shared handle: answers are read on many
  // threads at once, and a synchronous handle is not made for that
  // everywhere (reads hung under Wine).
  mutable std::mutex readLock_;
};

}  // namespace vantrel
