/*
 * Finds where a 64-bit little-endian ELF image ends in its file by taking the furthest byte
 * reached by the fixed header, the program and section header tables, and the file contents of
 * each segment and of each section that occupies file space. Each table and each content range is
 * checked against the file size through TableEnd, so an entry pointing outside the file yields
 * nothing instead of a read past the buffer.
 */
#include "shared/package/elf_image.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {
// memcpy reads a field at any alignment; the caller must keep offset + sizeof(T) inside the
// buffer, which the header-size and entry-size checks in ElfImageEnd ensure for every field read
// here.
template <typename T>
T At(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);  // little-endian, as the machine
  return value;
}

// `offset` + `count` * `entrySize`, when it fits in `size` without overflow.
std::optional<uint64_t> TableEnd(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t size) {
  // An absent table never raises the end, whatever its offset holds, so its offset is not checked.
  if (count == 0) return 0;
  // Dividing instead of multiplying cannot overflow: offset 100, entrySize 56, size 1000 allows
  // count up to 900/56 = 16 (ending at 996), and 17 fails.
  if (entrySize == 0 || offset > size || count > (size - offset) / entrySize) return std::nullopt;
  return offset + count * entrySize;
}
}  // namespace

std::optional<uint64_t> ElfImageEnd(const uint8_t* file, size_t size) {
  constexpr size_t kHeaderSize = 64, kProgramHeaderSize = 56, kSectionHeaderSize = 64;
  constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file (.bss)
  if (size < kHeaderSize ||
      std::memcmp(file,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      file[4] != 2 /* 64-bit */ || file[5] != 1 /* little-endian */)
    return std::nullopt;
  // Fields of the standard ELF64 header: program and section table offsets at 32 and 40, entry
  // sizes and counts at 54 to 60.
  const uint64_t programs = At<uint64_t>(file, 32), sections = At<uint64_t>(file, 40);
  const uint16_t programSize = At<uint16_t>(file, 54), programCount = At<uint16_t>(file, 56);
  const uint16_t sectionSize = At<uint16_t>(file, 58), sectionCount = At<uint16_t>(file, 60);
  // A shorter entry would let the field reads below run past it; longer entries are accepted and
  // stepped over with their declared size.
  if ((programCount && programSize < kProgramHeaderSize) || (sectionCount && sectionSize < kSectionHeaderSize))
    return std::nullopt;
  const auto programTable = TableEnd(programs, programCount, programSize, size);
  const auto sectionTable = TableEnd(sections, sectionCount, sectionSize, size);
  if (!programTable || !sectionTable) return std::nullopt;
  uint64_t end = std::max<uint64_t>({kHeaderSize, *programTable, *sectionTable});
  for (uint16_t i = 0; i < programCount; ++i) {
    const uint8_t* entry = file + programs + uint64_t{i} * programSize;
    // p_offset at 8 and p_filesz at 32; a zero file size makes TableEnd return nothing, which the
    // next line accepts and which adds nothing to the end.
    const auto contents = TableEnd(At<uint64_t>(entry, 8), 1, At<uint64_t>(entry, 32), size);
    if (At<uint64_t>(entry, 32) != 0 && !contents) return std::nullopt;
    end = std::max(end, contents.value_or(0));
  }
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint8_t* entry = file + sections + uint64_t{i} * sectionSize;
    // SHT_NOBITS sections give a memory size, not file bytes, so they cannot extend the image.
    if (At<uint32_t>(entry, 4) == kNoBits) continue;
    const auto contents = TableEnd(At<uint64_t>(entry, 24), 1, At<uint64_t>(entry, 32), size);
    if (At<uint64_t>(entry, 32) != 0 && !contents) return std::nullopt;
    end = std::max(end, contents.value_or(0));
  }
  return end;
}

}  // namespace vantrel
