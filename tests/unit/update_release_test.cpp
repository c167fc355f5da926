// Signed updates, the packer's side: keys, signatures over the final bytes,
// the release folder and its manifest; and the vtl.ini keys that name them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "shared/base/base64.h"
#include "shared/base/errors.h"
#include "shared/config/update_config.h"
#include "shared/package/elf_image.h"
#include "shared/package/package_password.h"
#include "tests/unit/test_support.h"
#include "shared/update/update_contents.h"
#include "shared/update/update_manifest.h"
#include "shared/update/update_offer.h"
#include "shared/update/update_signature.h"
#include "tools/pack/update_release.h"

namespace vantrel {
namespace {

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotCanonical) {
  // Inputs of length 0 to 4 cover every padding case: none, one '=' and two '='. The last input
  // holds a zero byte and a high byte, so the round trip must be binary-exact.
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                   std::string("foob"), std::string("\0\xff\x10", 3)})
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  // Canonical form also requires the unused low bits of the last character to be zero. "Zm9="
  // fails that way: '9' sets a bit beyond the second byte.
  for (const char* bad : {"Zm8", "Zm9=v", "Zm9*", "Zm==Zm8=", "Zm9=", "Zh=="})
    EXPECT_FALSE(Base64Decode(bad)) << bad;  // unpadded, misplaced padding, a foreign letter, stray bits
}

TEST(UpdateConfig, TheManifestIsHttpsOrOnThisMachineAndTheKeyIs32Bytes) {
  struct Case {
    const char16_t* url;
    bool usable;
  } cases[] = {
      {u"https://example.com/app/latest.json", true},    {u"HTTPS://example.com:8443/latest.json", true},
      {u"http://127.0.0.1:8080/latest.json", true},      {u"http://localhost/latest.json", true},
      {u"http://[::1]:9000/latest.json", true},          {u"http://example.com/latest.json", false},
      {u"http://localhost.evil.com/latest.json", false}, {u"https://user@example.com/latest.json", false},
      {u"ftp://example.com/latest.json", false},         {u"https://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateUrlProblem(c.url).empty(), c.usable) << Utf16ToUtf8(c.url);
  // A key of 32 bytes passes, 31 bytes fail, and so does text that is not base64.
  EXPECT_EQ(UpdatePublicKeyProblem(Utf8ToUtf16(Base64Encode(std::string(32, 'k')))), "");
  EXPECT_NE(UpdatePublicKeyProblem(Utf8ToUtf16(Base64Encode(std::string(31, 'k')))), "");
  EXPECT_NE(UpdatePublicKeyProblem(u"not base64!"), "");
}

// MakeUpdateKeys writes the secret key at the given path and the public key, base64 plus a
// newline, at path + ".pub". It returns the public key without the newline.
TEST(UpdateKeys, AreMadeOnceTheSecretOneForItsOwnerAndSignaturesHoldOnlyForTheirBytes) {
  test::TempDir folder;
  const std::string key = folder.File("release.key");
  const std::string publicKey = pack::MakeUpdateKeys(key);
  EXPECT_EQ(Slurp(key + ".pub"), publicKey + "\n");
  EXPECT_EQ(UpdatePublicKeyProblem(Utf8ToUtf16(publicKey)), "");
  struct stat info {};
  ASSERT_EQ(stat(key.c_str(), &info), 0);
  // The secret key file must be readable and writable by its owner only: st_mode & 0777 is exactly
  // 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_THROW(pack::MakeUpdateKeys(key), EVantrelError) << "keys are never overwritten";

  const std::string bytes = "the program's final bytes";
  const std::string signature = pack::SignUpdate(bytes, key);
  EXPECT_EQ(Base64Decode(signature)->size(), kUpdateSignatureBytes);
  EXPECT_TRUE(UpdateSignatureHolds(bytes, signature, publicKey));
  // One appended space, or one letter in another case, breaks the signature: it covers the exact
  // bytes.
  EXPECT_FALSE(UpdateSignatureHolds(bytes + " ", signature, publicKey));
  EXPECT_FALSE(UpdateSignatureHolds("The program's final bytes", signature, publicKey));
  const std::string other = pack::MakeUpdateKeys(folder.File("other.key"));
  EXPECT_FALSE(UpdateSignatureHolds(bytes, signature, other)) << "another key";
  // A text that is no signature of these bytes gives false rather than an exception.
  EXPECT_FALSE(UpdateSignatureHolds(bytes, "AAAA", publicKey));
}

// Builds a real Linux program: the ELF image of /bin/true cut to its end, then a deflated package.
// It writes a release for it and checks the folder and the manifest. It then checks the refusals
// for a plain http base URL, a program that trusts another key, and a package with no version.
TEST(UpdateRelease, WritesBothKindsSignedAndTheManifestThatNamesThem) {
  test::TempDir folder;
  const std::string key = folder.File("release.key");
  const std::string publicKey = pack::MakeUpdateKeys(key);
  // A Linux program: a small system program's image, then a package.
  std::string runtime = Slurp("/bin/true");
  // ElfImageEnd gives where the image's own bytes end. Cutting there makes the package follow the
  // image directly, and Sha256Hex(runtime) is then the hash passed as the running runtime further
  // down.
  const auto imageEnd = ElfImageEnd(reinterpret_cast<const uint8_t*>(runtime.data()), runtime.size());
  ASSERT_TRUE(imageEnd);
  runtime.resize(static_cast<size_t>(*imageEnd));
  const auto package =
      test::MakePackage({{"vtl.ini", "[App]\r\nID=com.example.release\r\nName=Release\r\nDirName=app\r\n"},
                         {"app/index.html", "<p>v2"},
                         {"vtl-version.txt", "2.1.0"}},
                        kPackagePassword, true);
  const std::string program = runtime + std::string(package.begin(), package.end());
  const std::string programPath = folder.File("Notes");
  std::ofstream(programPath, std::ios::binary) << program;

  // Initialised in declaration order: secret key, program file, base URL, output folder, notes.
  // The base URL is replaced with a plain http one before the first write.
  pack::ReleaseJob job{key, programPath, "https://example.com/notes", folder.File("out"), "Fixes"};
  // An address the programs would refuse to download from: nothing written.
  job.baseUrl = "http://example.com/notes";
  try {
    pack::WriteRelease(job);
    ADD_FAILURE() << "a release at a plain http address was written";
  } catch (const EVantrelError& error) {
    EXPECT_NE(std::string(error.what()).find("use https: no release written"), std::string::npos) << error.what();
  }
  // The refused job left no latest.json behind.
  EXPECT_FALSE(std::ifstream(folder.File("out/latest.json")).good());
  job.baseUrl = "https://example.com/notes";
  const pack::ReleaseResult result = pack::WriteRelease(job);
  // The result reports the byte size of each file written: the whole program and the package
  // alone.
  EXPECT_EQ(result.programSize, program.size());
  EXPECT_EQ(result.packageSize, package.size());

  rapidjson::Document manifest;
  ASSERT_FALSE(manifest.Parse(Slurp(result.manifestPath).c_str()).HasParseError());
  EXPECT_STREQ(manifest["appId"].GetString(), "com.example.release");
  EXPECT_STREQ(manifest["version"].GetString(), "2.1.0");
  EXPECT_STREQ(manifest["notes"].GetString(), "Fixes");
  const auto& whole = manifest["program"];
  const auto& alone = manifest["package"];
  // File names join the program file's name with the version read from the package's
  // vtl-version.txt, giving "Notes-2.1.0", plus ".package" for the package alone, all under the
  // base URL.
  EXPECT_STREQ(whole["url"].GetString(), "https://example.com/notes/Notes-2.1.0");
  EXPECT_STREQ(alone["url"].GetString(), "https://example.com/notes/Notes-2.1.0.package");
  const std::string wholeFile = Slurp(folder.File("out/Notes-2.1.0"));
  const std::string aloneFile = Slurp(folder.File("out/Notes-2.1.0.package"));
  EXPECT_EQ(wholeFile, program);
  EXPECT_EQ(aloneFile, std::string(package.begin(), package.end()));
  EXPECT_EQ(whole["size"].GetUint64(), wholeFile.size());
  EXPECT_EQ(whole["sha256"].GetString(), Sha256Hex(wholeFile));
  // runtimeSha256 is the hash of the bytes before the package, so only programs of exactly this
  // runtime are offered the package alone.
  EXPECT_EQ(alone["runtimeSha256"].GetString(), Sha256Hex(runtime));
  EXPECT_TRUE(UpdateSignatureHolds(wholeFile, whole["signature"].GetString(), publicKey));
  EXPECT_TRUE(UpdateSignatureHolds(aloneFile, alone["signature"].GetString(), publicKey));
  // Each file carries its own signature: the whole program's signature does not hold for the
  // package.
  EXPECT_FALSE(UpdateSignatureHolds(aloneFile, whole["signature"].GetString(), publicKey));

  // What a program of the same runtime at 2.0 makes of it: the package alone, kept.
  const TUpdateManifest read = ParseUpdateManifest(Slurp(result.manifestPath));
  // A 2.0 program of the same runtime: 2.0 is below 2.1.0, so an update is available, and the
  // matching runtime hash makes it package-only.
  const TUpdateOffer offer = ChooseUpdate(read, {"com.example.release", "2.0", Sha256Hex(runtime)});
  ASSERT_TRUE(offer.available && offer.packageOnly);
  EXPECT_NO_THROW(VerifyUpdateFile(aloneFile, offer.file, publicKey));
  // The offer declares the package, so the whole program's bytes must fail verification against
  // the package's size, hash and signature.
  EXPECT_THROW(VerifyUpdateFile(wholeFile, offer.file, publicKey), EUpdateRefused);

  // A program that trusts another key than the release's: refused.
  const std::string otherKey = pack::MakeUpdateKeys(folder.File("other.key"));
  // This vtl.ini names otherKey as UpdatePublicKey while the release is signed with release.key,
  // so WriteRelease must refuse and name the key the program trusts.
  const auto otherTrusted = test::MakePackage(
      {{"vtl.ini",
        "[App]\r\nID=com.example.release\r\nName=Release\r\nDirName=app\r\nUpdatePublicKey=" + otherKey + "\r\n"},
       {"app/index.html", "<p>v2"},
       {"vtl-version.txt", "2.1.0"}},
      kPackagePassword, true);
  // trunc replaces the whole file, so no bytes of the earlier package remain after the new one.
  std::ofstream(programPath, std::ios::binary | std::ios::trunc)
      << runtime << std::string(otherTrusted.begin(), otherTrusted.end());
  try {
    pack::WriteRelease(job);
    ADD_FAILURE() << "a release for a program that trusts another key was written";
  } catch (const EVantrelError& error) {
    EXPECT_NE(std::string(error.what()).find("trusts the update key " + otherKey), std::string::npos) << error.what();
  }

  // A program packed before the app's version was stored: no release, as
  // the programs it would reach could not tell that it is newer.
  const auto unversioned = test::MakePackage(
      {{"vtl.ini", "[App]\r\nID=com.example.release\r\nName=Release\r\nDirName=app\r\n"}, {"app/index.html", "<p>v2"}},
      kPackagePassword, true);
  std::ofstream(programPath, std::ios::binary | std::ios::trunc)
      << runtime << std::string(unversioned.begin(), unversioned.end());
  try {
    pack::WriteRelease(job);
    ADD_FAILURE() << "a release without a version was written";
  } catch (const EVantrelError& error) {
    EXPECT_NE(std::string(error.what()).find("carries no app version"), std::string::npos) << error.what();
  }
}

// What a signing tool does to a packed Windows program: zeros that align
// the certificate table to 8 bytes, then the table, named by the security
// data directory. The package ends before the zeros.
TEST(UpdateRelease, ASignedProgramIsReleasedWholeWithItsPackageReadBeforeTheSignaturesPadding) {
  test::TempDir folder;
  const std::string key = folder.File("release.key");
  pack::MakeUpdateKeys(key);
  const auto package = test::MakePackage({{"vtl.ini", "[App]\r\nID=com.example.signed\r\nName=S\r\nDirName=app\r\n"},
                                          {"app/index.html", "<p>signed"},
                                          {"vtl-version.txt", "3.0.0"}},
                                         kPackagePassword, true);
  // VANTREL_RUNTIME_EXE names the built Windows runtime. The package is appended to it, as when a
  // program is packed.
  std::string program = Slurp(VANTREL_RUNTIME_EXE) + std::string(package.begin(), package.end());
  ASSERT_GT(program.size(), 4096u) << "the Windows runtime is built first";
  // program.size() % 8 is 0 to 7, so 8 minus it is 1 to 8. A size of 4101 (remainder 5) gets 3
  // zeros, and a size already aligned gets 8.
  program.append(8 - program.size() % 8, '\0');  // 1 to 8 zeros: never none
  const uint32_t tableOffset = static_cast<uint32_t>(program.size());
  // 512 bytes of 0x30 fill the table. Only its offset and size are written into the headers.
  program.append(512, '\x30');
  // Reads the PE header's offset from the DOS header field at 0x3C, taking its low two bytes as
  // little-endian.
  const uint32_t pe = static_cast<uint8_t>(program[0x3C]) | (static_cast<uint8_t>(program[0x3D]) << 8);
  // The security directory entry: 4 bytes of PE signature, 20 bytes of COFF header, then the 112
  // bytes of PE32+ optional header before the data directories, then four 8-byte entries before
  // the security entry, which has index 4.
  const size_t securityEntry = pe + 4 + 20 + 112 + 4 * 8;
  // Writes the table's file offset, then its size, each as 4 little-endian bytes.
  for (int i = 0; i < 4; ++i) {
    program[securityEntry + i] = static_cast<char>(tableOffset >> (8 * i));
    program[securityEntry + 4 + i] = static_cast<char>(512u >> (8 * i));
  }
  const std::string programPath = folder.File("Signed.exe");
  std::ofstream(programPath, std::ios::binary) << program;

  pack::ReleaseJob job{key, programPath, "https://example.com/signed", folder.File("out"), ""};
  const pack::ReleaseResult result = pack::WriteRelease(job);
  EXPECT_EQ(result.version, "3.0.0");
  // With a signature in place the program is released whole, and no package-alone file is
  // reported.
  EXPECT_EQ(result.packageSize, 0u) << "a signed program is released whole";
  // The contents check must still find the package inside the signed program, ending before the
  // alignment zeros, and with the right app and version.
  EXPECT_NO_THROW(CheckUpdateContents(program, false, "com.example.signed", "3.0.0"));
}

}  // namespace
}  // namespace vantrel
