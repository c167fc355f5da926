/*
 * Maps a whole file read-only on POSIX: open gives the descriptor, fstat the size, mmap the view.
 * The descriptor stays open in file_, stored as a pointer-sized integer, so ReadAt can copy bytes
 * with pread without touching the mapping. The destructor undoes both.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/base/errors.h"

namespace vantrel {

std::shared_ptr<const TMappedFile> TMappedFile::Open(const ustring& path) {
  const std::string name = Utf16ToUtf8(path);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError("Cannot open file \"" + name + "\". " + std::strerror(errno));
  struct stat st {};
  std::shared_ptr<TMappedFile> file(new TMappedFile);
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    throw EFileError("Cannot read file \"" + name + "\". " + std::strerror(error));
  }
  file->size_ = static_cast<uint64_t>(st.st_size);
  // An empty file is not mapped, since mmap refuses a length of 0; data_ stays null and Size is 0.
  if (file->size_ > 0) {
    void* view = mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      const int error = errno;
      close(fd);
      throw EFileError("Cannot map file \"" + name + "\". " + std::strerror(error));
    }
    file->data_ = static_cast<const uint8_t*>(view);
  }
  // The descriptor goes through intptr_t into the void* field and back the same way in ReadAt and
  // the destructor.
  file->file_ = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return file;
}

TMappedFile::~TMappedFile() {
  if (data_) munmap(const_cast<uint8_t*>(data_), size_);
  close(static_cast<int>(reinterpret_cast<intptr_t>(file_)));
}

void TMappedFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(file_));
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    // pread takes the offset in the call and leaves the descriptor's own position unchanged.
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    // A result of 0 means the file ended before offset + size.
    if (got <= 0)
      throw EFileError(std::string("Cannot read a mapped file. ") +
                       (got < 0 ? std::strerror(errno) : "It ended early."));
    // pread may return fewer bytes than asked; the loop carries on from there: asking 8192 and
    // getting 4096 reads the other 4096 at offset + 4096.
    out += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
}

}  // namespace vantrel
