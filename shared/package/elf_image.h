#pragma once
// Where a Linux program's own image ends in its file: a package appended
// to the program begins there. 64-bit little-endian ELF files only.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantrel {

// The end of the image described by the ELF file `file` (`size` bytes):
// past its headers, program and section header tables and the contents of
// its segments and sections. Nothing for a file that is no such ELF file or
// whose tables point outside it.
std::optional<uint64_t> ElfImageEnd(const uint8_t* file, size_t size);

}  // namespace vantrel
