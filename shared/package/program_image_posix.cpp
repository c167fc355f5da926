/*
 * Gives the program-image interface for Linux: the file comes from /proc/self/exe, its image end
 * from ElfImageEnd over a mapping of that file, and error boxes are lines on standard error.
 */
#include "shared/package/program_image_posix.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/mapped_file.h"
#include "shared/base/errors.h"
#include "shared/package/elf_image.h"

namespace vantrel::posix {

ustring RunningProgramImage::ExePath() const {
  char path[PATH_MAX + 1];
  // readlink writes no terminating NUL, so the returned length bounds the string.
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) throw EVantrelError("The program's own file is unknown");
  return Utf8ToUtf16(std::string(path, static_cast<size_t>(length)));
}

uint32_t RunningProgramImage::ImageEnd() const {
  // Each call resolves the path and maps the file again; nothing is cached.
  const auto file = TMappedFile::Open(ExePath());
  const auto end = ElfImageEnd(file->Data(), static_cast<size_t>(file->Size()));
  // The interface reports a 32-bit end, so an image ending past 4 GiB is refused like a file that
  // is no ELF program.
  if (!end || *end > 0xFFFFFFFFu) throw EVantrelError("The program's own file is no 64-bit ELF program");
  return static_cast<uint32_t>(*end);
}

void RunningProgramImage::ShowPlainErrorBox(const ustring& text, const ustring& title) const {
  std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(title).c_str(), Utf16ToUtf8(text).c_str());
}

}  // namespace vantrel::posix
