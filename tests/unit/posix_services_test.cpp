// The native services' system side on Linux, on real files: whole-file
// writes in one rename, and the scope judged on what each operation really
// opened or made (a link that leads nowhere, a folder that is a link out).
#include "shared/bridge/bridge_services_posix.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "shared/base/errors.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder holding a scope folder and an outside folder with
// secret.txt. Tests then prove that nothing outside was read or changed.
class PosixServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Inside());
    fs::create_directories(Outside());
    test::WriteText(Outside() + "/secret.txt", "SECRET");
  }
  std::string Inside() const { return dir_.Path() + "/scope"; }
  std::string Outside() const { return dir_.Path() + "/outside"; }
  static ustring U8(const std::string& text) { return Utf8ToUtf16(text); }
  // Judges the path as text only: the scope itself or anything under "scope/", so "scopeX" fails.
  // It never resolves links, so the link tests show the services must catch an escape themselves.
  TPathCheck Check() const {
    const std::string inside = Inside();
    return [inside](const ustring& path) {
      const std::string real = Utf16ToUtf8(path);
      // rfind with start 0 matches only at the front, so this is a starts-with test.
      return real == inside || real.rfind(inside + "/", 0) == 0;
    };
  }
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // Sorted so the comparison does not depend on the order of the directory listing.
  std::vector<std::string> OutsideNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Outside())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  TPosixBridgeServices services;
};

TEST_F(PosixServicesTest, AWholeFileWriteIsOneRenameThatKeepsTheModeAndLeavesNothingBeside) {
  const std::string file = Inside() + "/notes.txt";
  test::WriteText(file, "old");
  // The mode and inode are taken beforehand, to prove later that a new file took the name and
  // still has mode 0640.
  chmod(file.c_str(), 0640);
  struct stat before {};
  stat(file.c_str(), &before);
  // What a killed writer left is removed; what a live writer holds is kept.
  test::WriteText(Inside() + "/~vtl0123456789abcdef.tmp", "left by a kill");
  test::WriteText(Inside() + "/~vtlheld.tmp", "being written");
  const int held = open((Inside() + "/~vtlheld.tmp").c_str(), O_RDONLY);
  // The exclusive flock marks this temporary file as held by a live writer, while the other one
  // has no lock.
  flock(held, LOCK_EX);
  services.ReplaceFileContents(U8(file), "new content", Check());
  struct stat after {};
  stat(file.c_str(), &after);
  EXPECT_EQ(Read(file), "new content");
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(Inside() + "/~vtl0123456789abcdef.tmp"));
  EXPECT_TRUE(fs::exists(Inside() + "/~vtlheld.tmp"));
  // Closed only after the checks, so the lock is held throughout the write.
  close(held);
  // A folder of the name is no file to replace; the folder stays.
  fs::create_directories(Inside() + "/folder");
  EXPECT_THROW(services.ReplaceFileContents(U8(Inside() + "/folder"), "x", Check()), EFileError);
  EXPECT_TRUE(fs::is_directory(Inside() + "/folder"));
}

TEST_F(PosixServicesTest, FilesAreReadCopiedMovedListedAndDescribed) {
  const std::string a = Inside() + "/a.txt";
  services.AppendToFile(U8(a), "one\n", Check());
  services.AppendToFile(U8(a), "two\n", Check());
  EXPECT_EQ(services.ReadWholeFile(U8(a), 100, Check()), "one\ntwo\n");
  // A limit of 3 below the file's 8 bytes must throw rather than return a shortened file.
  EXPECT_THROW(services.ReadWholeFile(U8(a), 3, Check()), EFileError);
  services.CopyFileTo(U8(a), U8(Inside() + "/b.txt"), false, Check());
  // With overwrite false, copying onto the existing b.txt must fail.
  EXPECT_THROW(services.CopyFileTo(U8(a), U8(Inside() + "/b.txt"), false, Check()), EFileError);
  services.MoveFileTo(U8(Inside() + "/b.txt"), U8(Inside() + "/c.txt"), false, Check());
  services.CreateFolders(U8(Inside() + "/x/y"), Check());
  auto listed = services.ListFolder(U8(Inside()), Check());
  std::sort(listed.begin(), listed.end(), [](const TFolderEntry& l, const TFolderEntry& r) { return l.name < r.name; });
  // a.txt, c.txt (b.txt moved away) and x, but not x/y, so the listing does not recurse.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, u"a.txt");
  EXPECT_EQ(listed[1].name, u"c.txt");
  // 8 is the length of "one\ntwo\n", carried over by the copy and the move.
  EXPECT_EQ(listed[1].size, 8u);
  EXPECT_TRUE(listed[2].folder);
  const TFileStat stat = services.Stat(U8(Inside() + "/c.txt"), Check());
  EXPECT_TRUE(stat.exists && !stat.folder && stat.size == 8u && stat.modifiedMs > 0);
  // A missing path gives exists false instead of throwing.
  EXPECT_FALSE(services.Stat(U8(Inside() + "/none"), Check()).exists);
  EXPECT_EQ(ReadAll(*services.OpenFileSource(U8(a), Check())), "one\ntwo\n");
}

// A link inside the scope that leads nowhere: appending makes nothing at its
// target; a whole-file write or a copy replaces the link itself, inside.
TEST_F(PosixServicesTest, ADanglingLinkInTheScopeMakesNothingOutside) {
  fs::create_symlink(Outside() + "/appended.txt", Inside() + "/append.txt");
  fs::create_symlink(Outside() + "/written.txt", Inside() + "/write.txt");
  // The append must throw instead of creating the missing outside target the link names.
  EXPECT_THROW(services.AppendToFile(U8(Inside() + "/append.txt"), "x", Check()), EFileError);
  services.ReplaceFileContents(U8(Inside() + "/write.txt"), "x", Check());
  // The write replaced the link with a regular file in the scope, so nothing was created outside.
  EXPECT_FALSE(fs::is_symlink(Inside() + "/write.txt"));
  EXPECT_EQ(OutsideNames(), std::vector<std::string>{"secret.txt"});
}

// A folder of the scope that is a link out of it when the operation runs
// (another process swapped it after the path was judged): nothing outside
// is read, listed, written, made or moved into.
TEST_F(PosixServicesTest, AFolderThatIsALinkOutWhenUsedReachesNothingOutside) {
  fs::create_symlink(Outside(), Inside() + "/sub");
  test::WriteText(Inside() + "/mine.txt", "mine");
  const ustring sub = U8(Inside() + "/sub");
  // Runs the operation and demands an EFileError mentioning "FileScope". Check accepts every one
  // of these paths as text, so the refusal must come from the services.
  const auto refused = [&](const std::function<void()>& operation, const char* what) {
    try {
      operation();
      ADD_FAILURE() << what << " went through";
    } catch (const EFileError& error) {
      EXPECT_NE(std::string(error.what()).find("FileScope"), std::string::npos) << what << ": " << error.what();
    }
  };
  refused([&] { services.ReadWholeFile(sub + u"/secret.txt", 100, Check()); }, "read");
  refused([&] { services.OpenFileSource(sub + u"/secret.txt", Check()); }, "read by address");
  refused([&] { services.ListFolder(sub, Check()); }, "list");
  refused([&] { services.Stat(sub + u"/secret.txt", Check()); }, "stat");
  refused([&] { services.AppendToFile(sub + u"/secret.txt", "x", Check()); }, "append");
  refused([&] { services.AppendToFile(sub + u"/new.txt", "x", Check()); }, "append to a new file");
  refused([&] { services.ReplaceFileContents(sub + u"/written.txt", "x", Check()); }, "write");
  refused([&] { services.CopyFileTo(U8(Inside() + "/mine.txt"), sub + u"/copied.txt", true, Check()); }, "copy");
  refused([&] { services.MoveFileTo(U8(Inside() + "/mine.txt"), sub + u"/moved.txt", true, Check()); }, "move");
  refused([&] { services.CreateFolders(sub + u"/made/deeper", Check()); }, "make folders");
  EXPECT_EQ(OutsideNames(), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(Read(Outside() + "/secret.txt"), "SECRET");
  EXPECT_TRUE(fs::exists(Inside() + "/mine.txt"));
}

TEST_F(PosixServicesTest, CanonicalPathsResolveTheLinksOfWhatExists) {
  fs::create_symlink(Outside(), Inside() + "/sub");
  EXPECT_EQ(services.CanonicalPath(U8(Inside() + "/sub/secret.txt")), U8(Outside() + "/secret.txt"));
  // A tail that does not exist yet is appended unchanged to the resolved part that does.
  EXPECT_EQ(services.CanonicalPath(U8(Inside() + "/sub/not/yet.txt")), U8(Outside() + "/not/yet.txt"));
  EXPECT_EQ(services.CanonicalPath(U8(Inside() + "/../scope/a")), U8(Inside() + "/a"));
  // A relative path gives an empty result.
  EXPECT_FALSE(services.CanonicalPath(u"relative/path"));
}

}  // namespace
}  // namespace vantrel
