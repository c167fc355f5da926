/*
 * Tests how TExeUtils finds, maps, copies, extracts and appends a package that lies after a
 * program's image, with FakeProgramImage declaring where the image ends and, when set, where a
 * certificate table begins. The package is the span from the image end to the certificate table
 * or, without one, to the file's end, and an empty span counts as no package. A copy reports its
 * total once and then a position after each chunk. A missing package shows a fixed error box and
 * ends the process with code 0 through EProcessExit.
 */
#include "shared/package/exe_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/base/errors.h"
#include "shared/package/package_bounds.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

using test::FakeProgramImage;
using test::TempDir;

// Bytes follow i*7+3 modulo 256 (3, 10, 17, ...), so a copy that is shifted or cut by even one
// byte no longer compares equal.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(ExeUtils, FileExactlyAsLongAsItsImageHasNoPackage) {
  TempDir dir;
  const std::string path = test::MakeProgramFile(dir, {});
  FakeProgramImage program(path, 4096);
  TExeUtils utils(program);
  EXPECT_FALSE(utils.ExeHasAttachedStub());
}

TEST(ExeUtils, OneByteCountsAsAPackage) {
  TempDir dir;
  FakeProgramImage program(test::MakeProgramFile(dir, {0x50}), 4096);
  TExeUtils utils(program);
  EXPECT_TRUE(utils.ExeHasAttachedStub());
  TMemoryStream stream;
  utils.GetZipFromExe(stream);
  EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>{0x50});
}

TEST(ExeUtils, ASignatureAfterThePackageIsNotPartOfIt) {
  TempDir dir;
  const std::vector<uint8_t> package = Pattern(5000);
  std::vector<uint8_t> signedTail = package;
  signedTail.resize(package.size() + 1024, 0x30);  // the certificate table
  FakeProgramImage program(test::MakeProgramFile(dir, signedTail), 4096);
  // The certificate table starts right after the 5000 package bytes, so the 1024 signature bytes
  // after it must be left out of the copy.
  program.certificateTable = 4096 + 5000;
  TExeUtils utils(program);
  TMemoryStream stream;
  utils.GetZipFromExe(stream);
  EXPECT_EQ(stream.Bytes(), package);

  // A signed program without a package has none.
  program.certificateTable = 4096;
  EXPECT_FALSE(utils.ExeHasAttachedStub());
}

// Signing tools align the certificate table to 8 bytes with zeros after the
// package; the archive's end record tells where the package really ends.
TEST(SignaturePadding, IsFoundFromTheArchivesEndRecord) {
  const std::vector<uint8_t> package = test::MakePackage({{"a.txt", "hello"}}, "pw");
  // Zero to seven trailing zeros after the archive's end record all come back as padding; eight
  // zeros, a non-zero byte, or three bytes too short to hold an end record all give zero.
  for (size_t padding = 0; padding <= 7; ++padding) {
    std::vector<uint8_t> tail = package;
    tail.resize(package.size() + padding, 0);
    EXPECT_EQ(SignaturePadding(tail.data(), tail.size()), padding);
  }
  std::vector<uint8_t> notZero = package;
  notZero.push_back(0x41);
  EXPECT_EQ(SignaturePadding(notZero.data(), notZero.size()), 0u);
  std::vector<uint8_t> tooMuch = package;
  tooMuch.resize(package.size() + 8, 0);
  EXPECT_EQ(SignaturePadding(tooMuch.data(), tooMuch.size()), 0u);
  const uint8_t tiny[3] = {0, 0, 0};
  EXPECT_EQ(SignaturePadding(tiny, sizeof tiny), 0u);
}

TEST(ExeUtils, ThePackageIsMappedWhereItLies) {
  TempDir dir;
  const std::vector<uint8_t> package = Pattern(70000);
  FakeProgramImage program(test::MakeProgramFile(dir, package), 4096);
  TExeUtils utils(program);
  const TByteView view = utils.MapZipFromExe();
  ASSERT_EQ(view.size, package.size());
  EXPECT_TRUE(std::equal(package.begin(), package.end(), view.data));

  // A file shorter than its own image: an error, not a read past its end.
  FakeProgramImage cut(test::MakeProgramFile(dir, {}), 8192);
  TExeUtils cutUtils(cut);
  EXPECT_THROW(cutUtils.MapZipFromExe(), EVantrelError);
}

TEST(ExeUtils, MissingProgramFileHasNoPackage) {
  // A program file that cannot be opened reports no package instead of throwing.
  FakeProgramImage program("/nonexistent/program.exe", 4096);
  TExeUtils utils(program);
  EXPECT_FALSE(utils.ExeHasAttachedStub());
}

TEST(ExeUtils, ProgressIsReportedPerChunkOf10240Bytes) {
  TempDir dir;
  const auto package = Pattern(25000);
  FakeProgramImage program(test::MakeProgramFile(dir, package), 4096);
  TExeUtils utils(program);
  std::vector<int64_t> maxima, positions;
  utils.SetOnProgressMax([&](TExeUtils* sender, int64_t max) {
    EXPECT_EQ(sender, &utils);
    maxima.push_back(max);
  });
  utils.SetOnProgressPos([&](TExeUtils*, int64_t pos) { positions.push_back(pos); });

  TMemoryStream stream;
  stream.Write("stale content that must not survive", 35);
  utils.GetZipFromExe(stream);

  EXPECT_EQ(maxima, std::vector<int64_t>{25000});
  // 25000 bytes in 10240-byte chunks give positions 10240, 20480 and then the partial 25000; the
  // 35 stale bytes written first must not remain in the stream.
  EXPECT_EQ(positions, (std::vector<int64_t>{10240, 20480, 25000}));
  EXPECT_EQ(stream.Bytes(), package);
}

TEST(ExeUtils, ExtractWritesThePackageToAFile) {
  TempDir dir;
  const auto package = Pattern(30000);
  FakeProgramImage program(test::MakeProgramFile(dir, package), 4096);
  TExeUtils utils(program);
  const std::string zipPath = dir.File("out.zip");
  // 50000 bytes is longer than the 30000-byte package, so any leftover tail would fail the
  // comparison.
  test::WriteText(zipPath, std::string(50000, 'x'));  // truncated if present
  utils.ExtractZipFromExe(Utf8ToUtf16(zipPath));
  EXPECT_EQ(test::ReadBytes(zipPath), package);
}

TEST(ExeUtils, AppendedPackageReadsBackUnchanged) {
  TempDir dir;
  const std::string exe = test::MakeProgramFile(dir, {});
  const auto package = Pattern(12345);
  test::WriteBytes(dir.File("p.zip"), package);

  FakeProgramImage program(exe, 4096);
  TExeUtils utils(program);
  std::vector<int64_t> positions;
  utils.SetOnProgressPos([&](TExeUtils*, int64_t pos) { positions.push_back(pos); });
  utils.AppendZipToExe(Utf8ToUtf16(dir.File("p.zip")), Utf8ToUtf16(exe));
  // 12345 bytes are copied as one full 10240-byte chunk and a final 2105-byte one.
  EXPECT_EQ(positions, (std::vector<int64_t>{10240, 12345}));

  TMemoryStream stream;
  utils.GetZipFromExe(stream);
  EXPECT_EQ(stream.Bytes(), package);
}

TEST(ExeUtils, NoPackageShowsTheFixedErrorAndEndsQuietly) {
  TempDir dir;
  FakeProgramImage program(test::MakeProgramFile(dir, {}), 4096);
  TExeUtils utils(program);
  TMemoryStream stream;
  try {
    utils.GetZipFromExe(stream);
    FAIL() << "expected the process to end";
  } catch (const EProcessExit& exit) {
    // The quiet end reaches the test as an EProcessExit carrying exit code 0.
    EXPECT_EQ(exit.exitCode, 0);
  }
  ASSERT_EQ(program.errorBoxes.size(), 1u);
  EXPECT_EQ(program.errorBoxes[0].first, u"This is not a valid Windows application");
  EXPECT_EQ(program.errorBoxes[0].second, u"Error");
}

// A program file that is cut short between measuring and reading it.
class ShrinkingProgram : public FakeProgramImage {
 public:
  using FakeProgramImage::FakeProgramImage;
  ustring ExePath() const override {
    // On the second ExePath call the file is cut to 4096 + 15000 bytes, leaving 15000 of the 40000
    // package bytes that were measured; calls_ is mutable because ExePath is const.
    if (++calls_ == 2) std::filesystem::resize_file(Utf16ToUtf8(FakeProgramImage::ExePath()), 4096 + 15000);
    return FakeProgramImage::ExePath();
  }

 private:
  mutable int calls_ = 0;
};

TEST(ExeUtils, TruncatedSourceEndsTheCopyWithAnError) {
  TempDir dir;
  ShrinkingProgram program(test::MakeProgramFile(dir, Pattern(40000)), 4096);
  TExeUtils utils(program);
  TMemoryStream stream;
  // The copy runs out of source bytes before the measured length and must end with EFileError.
  EXPECT_THROW(utils.GetZipFromExe(stream), EFileError);
}

TEST(ExeUtils, AppendToMissingExecutableFails) {
  TempDir dir;
  test::WriteBytes(dir.File("p.zip"), Pattern(10));
  FakeProgramImage program(dir.File("none.exe"), 0);
  TExeUtils utils(program);
  // The executable path names no file, so the append must throw EFileError.
  EXPECT_THROW(utils.AppendZipToExe(Utf8ToUtf16(dir.File("p.zip")), Utf8ToUtf16(dir.File("none.exe"))), EFileError);
}

}  // namespace
}  // namespace vantrel
