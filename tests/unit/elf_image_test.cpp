// Where a Linux program's image ends: a package appended after it is found
// there, and a damaged or foreign file is told apart.
#include "shared/package/elf_image.h"

#include "shared/package/exe_utils.h"
#include "shared/package/program_image_posix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vantrel {
namespace {

std::vector<uint8_t> OwnProgram() {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(ElfImage, TheImageOfARealProgramEndsWhereItsFileEndsAndIgnoresWhatFollows) {
  std::vector<uint8_t> program = OwnProgram();
  ASSERT_GT(program.size(), 64u);
  EXPECT_EQ(ElfImageEnd(program.data(), program.size()), program.size());
  const size_t own = program.size();
  program.insert(program.end(), {'P', 'K', 3, 4, 0, 0, 0, 0});
  EXPECT_EQ(ElfImageEnd(program.data(), program.size()), own) << "a package after the image is no part of it";
}

TEST(ElfImage, DamagedOrForeignFilesHaveNoImage) {
  const std::vector<uint8_t> program = OwnProgram();
  ASSERT_GT(program.size(), 64u);
  const auto changed = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> copy = program;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<long>(offset));
    return copy;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"a PE program", changed(0, {'M', 'Z', 0x90, 0})},
      {"a 32-bit ELF file", changed(4, {1})},
      {"a big-endian ELF file", changed(5, {2})},
      {"a section table past the end", changed(40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
      {"a program table past the end", changed(32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0})},
      {"section entries too small", changed(58, {8, 0})},
      {"only the header", std::vector<uint8_t>(program.begin(), program.begin() + 64)},
      {"shorter than a header", std::vector<uint8_t>(program.begin(), program.begin() + 20)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ElfImageEnd(c.file.data(), c.file.size())) << c.what;
}

// The running test program is an unpacked Linux program: its image is its
// whole file, so nothing is attached.
TEST(ElfImage, TheRunningProgramKnowsItsFileAndFindsNoPackageInIt) {
  const posix::RunningProgramImage program;
  EXPECT_EQ(program.ExePath().rfind(u"/", 0), 0u);
  EXPECT_EQ(program.ImageEnd(), OwnProgram().size());
  TExeUtils utils(program);
  EXPECT_FALSE(utils.ExeHasAttachedStub());
}

}  // namespace
}  // namespace vantrel
