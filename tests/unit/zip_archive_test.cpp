/*
 * Exercises TZipArchive on packages that test::MakePackage builds in memory with kPackagePassword,
 * stored or deflated. It covers case-insensitive extraction, missing entries, wrong passwords,
 * declared sizes and caller limits, range reads through ExtractRange and OpenRange sources, CRC
 * checks, and damaged or non-archive input. Most archives open over a TMemoryStream from StreamOf,
 * and some open over a TMappedFile wrapped in a TByteView, as the program reads its package.
 * SetPassword may come before or after Open. The tests that need the zip or unzip tools skip when
 * those tools are absent.
 */
#include "shared/package/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/mapped_file.h"
#include "runtime/startup_values.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

// Copies the stream's whole buffer, whatever its position, so extracted bytes compare as a
// std::string.
std::string ToString(const TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

// Rewinds after writing, so the archive is handed a stream positioned at its first byte.
std::shared_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
  auto stream = std::make_shared<TMemoryStream>();
  stream->Write(bytes.data(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

// The mixed-case names let later lookups differ in case from the stored names, and the 20000-byte
// entry is larger than the other two.
const std::map<std::string, std::string> kEntries = {
    {"vtl.ini", "[App]\r\nID=demo\r\n"},
    {"app/index.html", "<html><body>Hello</body></html>"},
    {"app/Css/Site.CSS", std::string(20000, 'c')},
};

// The parameter is the deflate flag passed to MakePackage: false gives stored entries and true
// gives deflated ones.
class ZipArchiveTest : public ::testing::TestWithParam<bool> {};

TEST_P(ZipArchiveTest, ExtractsEncryptedEntriesIgnoringLetterCase) {
  TZipArchive zip;
  zip.SetPassword(kPackagePassword);
  zip.Open(StreamOf(test::MakePackage(kEntries, kPackagePassword, GetParam())));

  for (const auto& [name, content] : kEntries) {
    TMemoryStream out;
    ASSERT_TRUE(zip.Extract(name, out)) << name;
    EXPECT_EQ(ToString(out), content);
  }
  // Both narrow and UTF-16 names are looked up ignoring case: "VTL.INI" finds "vtl.ini" and
  // "APP/css/site.css" finds "app/Css/Site.CSS".
  TMemoryStream upper;
  ASSERT_TRUE(zip.Extract(std::string("VTL.INI"), upper));
  EXPECT_EQ(ToString(upper), kEntries.at("vtl.ini"));
  TMemoryStream mixed;
  ASSERT_TRUE(zip.Extract(u"APP/css/site.css", mixed));
  EXPECT_EQ(mixed.Size(), 20000u);
  EXPECT_TRUE(zip.Exists(u"App/Index.HTML"));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipArchiveTest, ::testing::Bool());

// Absence is reported by a false return, not an exception. "app/index.htm" lacks only the final
// letter of a stored name, so lookup is not by prefix.
TEST(ZipArchive, MissingEntryWritesNothingAndReportsNoError) {
  TZipArchive zip;
  zip.SetPassword(kPackagePassword);
  zip.Open(StreamOf(test::MakePackage(kEntries, kPackagePassword)));
  TMemoryStream out;
  EXPECT_FALSE(zip.Extract(std::string("nope.txt"), out));
  EXPECT_FALSE(zip.Exists(u"app/index.htm"));
  EXPECT_EQ(out.Size(), 0u);
}

// Extraction still decrypts when the password arrives after Open, so the password is needed only
// when an entry is read.
TEST(ZipArchive, PasswordMaySetAfterOpening) {
  TZipArchive zip;
  zip.Open(StreamOf(test::MakePackage(kEntries, kPackagePassword)));
  zip.SetPassword(kPackagePassword);
  TMemoryStream out;
  EXPECT_TRUE(zip.Extract(std::string("vtl.ini"), out));
}

// Each entry throws EZipError and leaves the target empty, rather than writing bytes decrypted
// with the wrong key.
TEST(ZipArchive, WrongPasswordIsAnErrorNotGarbage) {
  TZipArchive zip;
  zip.SetPassword("not-the-password");
  zip.Open(StreamOf(test::MakePackage(kEntries, kPackagePassword)));
  for (const auto& [name, content] : kEntries) {
    TMemoryStream out;
    EXPECT_THROW(zip.Extract(name, out), EZipError) << name;
    EXPECT_EQ(out.Size(), 0u);
  }
}

// Sets the uncompressed size of every entry, in its local header and in the
// central directory, as a damaged or hostile package would declare it.
void DeclareSize(std::vector<uint8_t>& zip, uint32_t size) {
  // Scans for local-header and central-header signatures. The i + 46 bound keeps every write
  // inside the buffer, because the size field ends at most 28 bytes past i.
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    const bool local = zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4;
    const bool central = zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2;
    if (!local && !central) continue;
    // The uncompressed size sits at byte 22 of a local header and byte 24 of a central-directory
    // header.
    const size_t field = i + (local ? 22 : 24);
    // The value is written little-endian, so 16 becomes the bytes 10 00 00 00.
    for (int b = 0; b < 4; ++b) zip[field + b] = static_cast<uint8_t>(size >> (8 * b));
  }
}

// The 200000-byte entry now claims 16 bytes, so extraction must fail once the data runs past 16. A
// target that already held "keep" must come back unchanged, with no partial output appended.
TEST(ZipArchive, AnEntryStopsAtItsDeclaredSizeAndTheTargetStaysAsItWas) {
  const std::string big(200000, 'a');
  for (bool deflate : {false, true}) {
    auto bytes = test::MakePackage({{"big.txt", big}}, kPackagePassword, deflate);
    DeclareSize(bytes, 16);
    TZipArchive zip;
    zip.SetPassword(kPackagePassword);
    zip.Open(StreamOf(bytes));
    TMemoryStream target;
    target.Write("keep", 4);
    EXPECT_THROW(zip.Extract(std::string("big.txt"), target), EZipError) << deflate;
    EXPECT_EQ(std::string(target.Bytes().begin(), target.Bytes().end()), "keep") << deflate;
  }
}

// The limit is inclusive: 4999 refuses the 5000-byte entry and writes nothing, while exactly 5000
// succeeds.
TEST(ZipArchive, AnEntryLargerThanTheCallersLimitIsRefused) {
  TZipArchive zip;
  zip.SetPassword(kPackagePassword);
  zip.Open(StreamOf(test::MakePackage({{"vtl.ini", std::string(5000, ';')}}, kPackagePassword, true)));
  TMemoryStream target;
  EXPECT_THROW(zip.Extract(std::string("vtl.ini"), target, 4999), EZipError);
  EXPECT_EQ(target.Size(), 0u);
  EXPECT_TRUE(zip.Extract(std::string("vtl.ini"), target, 5000));
  EXPECT_EQ(target.Size(), 5000u);
}

// A fixed seed gives the same bytes on every run, and random bytes barely compress, so the
// deflated data stays about as long as the content.
std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>(random());
  return text;
}

// Any range of an entry reads as the same bytes of the whole entry, before
// and after the entry was read once, stored or deflated.
TEST(ZipArchive, RangesReadAsTheSameBytesAsTheWholeEntry) {
  // Three full checkpoint intervals plus a partial one, so ranges can start in and cross several
  // checkpoints.
  const size_t size = 3 * TZipArchive::kCheckpointInterval + 12345;
  const std::string content = RandomText(size, 3);
  const uint64_t mib = TZipArchive::kCheckpointInterval;
  // The cases include one that crosses the first checkpoint (mib - 3, 10) and one that runs past
  // the end and is cut to 10 bytes (size - 10, 100). There is also an empty length, two starts at
  // or beyond the end, one spanning two checkpoints and the whole entry.
  const struct {
    uint64_t offset, length;
  } ranges[] = {{0, 100}, {mib - 3, 10}, {2 * mib, mib}, {size - 10, 100},   {size - 1, 1},
                {1, 0},   {size, 5},     {size + 7, 5},  {mib + 5, 2 * mib}, {0, size}};
  for (bool deflate : {false, true}) {
    for (bool readFirst : {false, true}) {
      TZipArchive zip;
      zip.SetPassword(kPackagePassword);
      zip.Open(StreamOf(test::MakePackage({{"media/clip.bin", content}}, kPackagePassword, deflate)));
      // EntrySize also ignores case and reports the size before any data is read.
      EXPECT_EQ(zip.EntrySize("MEDIA/CLIP.BIN"), std::optional<uint64_t>(size));
      if (readFirst) {
        TMemoryStream whole;
        ASSERT_TRUE(zip.Extract(std::string("media/clip.bin"), whole));
        ASSERT_EQ(ToString(whole), content);
      }
      for (const auto& r : ranges) {
        TMemoryStream part;
        ASSERT_TRUE(zip.ExtractRange("media/clip.bin", r.offset, r.length, part));
        // substr clamps the length to what remains, so offset size - 10 with length 100 expects 10
        // bytes. Offsets at or past size expect nothing and must still return true; the guard
        // keeps substr from throwing when the offset exceeds size.
        const std::string expected = r.offset < size ? content.substr(r.offset, r.length) : std::string();
        EXPECT_TRUE(ToString(part) == expected)
            << "deflate " << deflate << " readFirst " << readFirst << " offset " << r.offset << " length " << r.length;
        // The same bytes from a source read later, in blocks of any size.
        auto source = zip.OpenRange("media/clip.bin", r.offset, r.length);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->Size(), expected.size());
        std::string read;
        uint8_t block[70001];
        // Block sizes run 1, 8, 57, 400, 2801, 19608, 67256 and so on, never above sizeof block.
        // The loop stops at the first zero read, so a source must not return zero before its end.
        for (size_t n = 1, got; (got = source->Read(block, n)) > 0; n = n * 7 % sizeof block + 1) {
          read.append(reinterpret_cast<char*>(block), got);
        }
        EXPECT_TRUE(read == expected) << "source: deflate " << deflate << " offset " << r.offset << " length "
                                      << r.length;
      }
      TMemoryStream none;
      // A missing entry gives false from ExtractRange and an empty pointer from OpenRange, without
      // throwing.
      EXPECT_FALSE(zip.ExtractRange("media/missing.bin", 0, 1, none));
      EXPECT_FALSE(zip.OpenRange("media/missing.bin", 0, 1));
    }
  }
}

// A source keeps the package's bytes: it may be read after the archive went.
TEST(ZipArchive, ASourceOutlivesItsArchive) {
  // The archive and its stream are destroyed at the closing brace, before ReadAll touches the
  // source.
  const std::string content = RandomText(300000, 5);
  for (bool deflate : {false, true}) {
    std::unique_ptr<TByteSource> source;
    {
      TZipArchive zip;
      zip.SetPassword(kPackagePassword);
      zip.Open(StreamOf(test::MakePackage({{"a.bin", content}}, kPackagePassword, deflate)));
      source = zip.OpenRange("a.bin", 1000, 200000);
    }
    EXPECT_TRUE(ReadAll(*source) == content.substr(1000, 200000)) << deflate;
  }
}

// The program reads long answers out of its mapped package through the
// view's copy (positioned reads of the file, which keep the mapping's pages
// out of its memory): the bytes are those of the entry, stored or deflated,
// from any offset.
TEST(ZipArchive, SourcesReadThroughTheViewsCopyAsTheSameBytes) {
  // The TByteView holds the mapped file, its data, its size and a copy callback that counts every
  // byte it reads with positioned reads.
  const size_t size = 2 * TZipArchive::kCheckpointInterval + 777;
  const std::string content = RandomText(size, 21);
  test::TempDir dir;
  for (bool deflate : {false, true}) {
    const std::string path = dir.File(deflate ? "deflated.zip" : "stored.zip");
    test::WriteBytes(path, test::MakePackage({{"clip.bin", content}}, kPackagePassword, deflate));
    const auto file = TMappedFile::Open(Utf8ToUtf16(path));
    size_t copied = 0;
    TByteView view{file, file->Data(), static_cast<size_t>(file->Size()),
                   [f = file.get(), &copied](uint64_t at, uint8_t* out, size_t n) {
                     copied += n;
                     f->ReadAt(at, out, n);
                   }};
    TZipArchive zip;
    zip.SetPassword(kPackagePassword);
    zip.Open(view);
    // The offsets cover the start, a small skip, just past the first checkpoint and nine bytes
    // before the end.
    for (const uint64_t offset : {uint64_t{0}, uint64_t{5}, TZipArchive::kCheckpointInterval + 3, uint64_t{size - 9}}) {
      auto source = zip.OpenRange("clip.bin", offset, TZipArchive::kNoLimit);
      ASSERT_TRUE(source);
      EXPECT_TRUE(ReadAll(*source) == content.substr(offset)) << "deflate " << deflate << " offset " << offset;
    }
    // Summed over the four sources, more bytes than the entry's size went through the callback, so
    // entry data was read by copying and not from the mapped pages.
    EXPECT_GT(copied, size) << "the entry's bytes came through the copy";
    uint8_t byte = 0;
    // ReadAt at exactly Size() is already past the end and must throw EFileError.
    EXPECT_THROW(file->ReadAt(file->Size(), &byte, 1), EFileError) << "a read past the end fails";
  }
}

// A flipped byte in an entry's data is found by its CRC, in either method.
TEST(ZipArchive, DamagedDataIsFoundByItsCrc) {
  const std::string content = RandomText(50000, 9);
  for (bool deflate : {false, true}) {
    auto bytes = test::MakePackage({{"a.bin", content}}, kPackagePassword, deflate);
    // Counts a 30-byte local header, the 5-byte name "a.bin" and the 12-byte encryption header,
    // then goes 1000 bytes into the data; XOR 0x40 flips one bit.
    bytes[30 + 5 + 12 + 1000] ^= 0x40;  // inside the data, after the local header and encryption header
    TZipArchive zip;
    zip.SetPassword(kPackagePassword);
    zip.Open(StreamOf(bytes));
    TMemoryStream target;
    EXPECT_THROW(zip.Extract(std::string("a.bin"), target), EZipError) << deflate;
    EXPECT_EQ(target.Size(), 0u);
    // Read as a source: at the end, where the whole entry has been seen.
    auto source = zip.OpenRange("a.bin", 0, content.size());
    EXPECT_THROW(ReadAll(*source), EZipError) << deflate;
  }
}

// The cases are an empty buffer, a single byte and 1000 bytes of one value. Each must throw from
// Open and leave IsOpen false.
TEST(ZipArchive, BytesThatAreNotAnArchiveFailToOpen) {
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{0x50}, std::vector<uint8_t>(1000, 0x41)}) {
    TZipArchive zip;
    zip.SetPassword(kPackagePassword);
    EXPECT_THROW(zip.Open(StreamOf(bytes)), EZipError);
    EXPECT_FALSE(zip.IsOpen());
  }
}

TEST(ZipArchive, ReadsArchivesMadeByTheZipTool) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
  const std::string text = "[App]\nID=x\n" + std::string(3000, ';');
  // Stored and deflated, encrypted (Info-ZIP's check byte comes from the
  // time, as its sizes follow the data) and not.
  for (const std::string& options : {"-0 -P " + std::string(kPackagePassword), "-9 -P " + std::string(kPackagePassword),
                                     std::string("-0"), std::string("-9")}) {
    test::TempDir dir;
    test::WriteText(dir.File("vtl.ini"), text);
    // Zipping from inside the directory stores the entry as plain "vtl.ini", with no directory
    // prefix.
    const std::string cmd = "cd '" + dir.Path() + "' && zip -q " + options + " p.zip vtl.ini";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    TZipArchive zip;
    zip.SetPassword(kPackagePassword);
    zip.Open(StreamOf(test::ReadBytes(dir.File("p.zip"))));
    TMemoryStream out;
    ASSERT_TRUE(zip.Extract(std::string("VTL.ini"), out)) << options;
    EXPECT_EQ(ToString(out), text) << options;
    TMemoryStream part;
    // "[App]\n" is 6 bytes, so offset 6 with length 5 is exactly "ID=x\n".
    ASSERT_TRUE(zip.ExtractRange("vtl.ini", 6, 5, part));
    EXPECT_EQ(ToString(part), "ID=x\n") << options;
  }
}

// Damaged packages must end in an error or in data, never in a crash or hang.
TEST(ZipArchive, SurvivesTruncatedAndBitFlippedPackages) {
  for (bool deflate : {false, true}) {
    const auto good = test::MakePackage(kEntries, kPackagePassword, deflate);
    std::mt19937 random(deflate ? 7 : 11);
    std::vector<std::vector<uint8_t>> damaged;
    // Prefixes are taken in steps of a 150th of the package, at least one byte, starting with the
    // empty buffer.
    for (size_t cut = 0; cut < good.size(); cut += std::max<size_t>(1, good.size() / 150)) {
      damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    }
    // Each of the 400 copies gets one to four random single-bit flips; fixed seeds make any
    // failure reproducible.
    for (int i = 0; i < 400; ++i) {
      auto bytes = good;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      damaged.push_back(std::move(bytes));
    }
    // Every other one over a mapped file, as the program reads its package.
    test::TempDir dir;
    for (size_t i = 0; i < damaged.size(); ++i) {
      const auto& bytes = damaged[i];
      TZipArchive zip;
      zip.SetPassword(kPackagePassword);
      try {
        // Odd indices with non-empty bytes go through a mapped file, and empty buffers always take
        // the stream path.
        if (i % 2 && !bytes.empty()) {
          const std::string path = dir.File("p" + std::to_string(i) + ".zip");
          test::WriteBytes(path, bytes);
          const auto file = TMappedFile::Open(Utf8ToUtf16(path));
          zip.Open(TByteView{file, file->Data(), static_cast<size_t>(file->Size()),
                             [f = file.get()](uint64_t at, uint8_t* out, size_t n) { f->ReadAt(at, out, n); }});
        } else {
          zip.Open(StreamOf(bytes));
        }
      } catch (const EZipError&) {
        continue;
      }
      // Each listed name is extracted, range-read and streamed. Only EZipError is swallowed, so
      // any other exception, crash or hang fails the test.
      for (const auto& name : zip.EntryNames()) {
        TMemoryStream out;
        try {
          zip.Extract(name, out);
          zip.ExtractRange(name, 10, 100, out);
          if (auto source = zip.OpenRange(name, 0, TZipArchive::kNoLimit)) ReadAll(*source);
        } catch (const EZipError&) {
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The packages we write must be ordinary encrypted ZIP files for other tools too.
TEST(PackageWriter, OutputPassesTheUnzipToolsPasswordCheck) {
  // -t tests every entry, -qq silences output and -P supplies the password, so exit status 0 means
  // each entry decrypted and passed its check.
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  for (bool deflate : {false, true}) {
    test::TempDir dir;
    test::WriteBytes(dir.File("p.zip"), test::MakePackage(kEntries, kPackagePassword, deflate));
    const std::string cmd = "unzip -qq -t -P " + std::string(kPackagePassword) + " '" + dir.File("p.zip") + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << (deflate ? "deflated" : "stored");
  }
}

}  // namespace
}  // namespace vantrel
