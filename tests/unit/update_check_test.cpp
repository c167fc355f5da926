// What a running program makes of a release before it downloads or keeps a
// byte: the manifest read as untrusted input, the choice between the
// package alone and the whole program, and the checks of a downloaded file.
#include <gtest/gtest.h>

#include <map>

#include "shared/base/base64.h"
#include "shared/update/update_manifest.h"
#include "shared/update/update_offer.h"
#include "shared/update/update_signature.h"
#include "shared/update/update_version.h"
#include "tests/unit/test_support.h"
#include "tools/pack/update_release.h"

namespace vantrel {
namespace {

// Two distinct 64-digit lower-case hashes. kOtherHash is the package's runtimeSha256, so a running
// program that reports it is offered the package alone. kHash serves as the files' sha256 and as
// some other runtime.
const std::string kHash(64, 'a');
const std::string kOtherHash(64, 'b');
// The base64 of 64 bytes, the shape the parser demands of a signature. Parsing checks only that
// shape; no key is involved.
const std::string kSignature = Base64Encode(std::string(64, 's'));

// A manifest as the packer writes it, with `changes` replacing or adding
// members ("" removes one); values are JSON texts.
std::string Manifest(const std::map<std::string, std::string>& changes = {}) {
  // A std::map keeps members sorted by name, so the text lists them alphabetically rather than in
  // the order written here, and the parser reads them as they come.
  std::map<std::string, std::string> members = {
      {"appId", "\"com.example.notes\""},
      {"version", "\"1.3.0\""},
      {"notes", "\"Faster search\""},
      {"date", "\"2026-12-14T02:00:00Z\""},
      {"program", "{\"url\": \"https://example.com/notes-1.3.0\", \"size\": 1700000, \"sha256\": \"" + kHash +
                      "\", \"signature\": \"" + kSignature + "\"}"},
      {"package", "{\"url\": \"https://example.com/notes-1.3.0.package\", \"size\": 300000, \"sha256\": \"" + kHash +
                      "\", \"signature\": \"" + kSignature + "\", \"runtimeSha256\": \"" + kOtherHash + "\"}"},
  };
  // An empty value erases a member, so {{"appId", ""}} gives a manifest with no appId. Any other
  // value is inserted verbatim, so it must already be JSON text, quotes included.
  for (const auto& [name, value] : changes) {
    if (value.empty())
      members.erase(name);
    else
      members[name] = value;
  }
  std::string json = "{";
  // json.size() > 1 holds once anything follows the opening brace, so only the first member goes
  // without a leading comma: {"a": 1, "b": 2}.
  for (const auto& [name, value] : members) json += (json.size() > 1 ? ", \"" : "\"") + name + "\": " + value;
  return json + "}";
}

// Returns the refusal's message, or "read" when parsing succeeded. Exceptions other than
// EUpdateRefused propagate and fail the test.
std::string RefusalOf(const std::string& json) {
  try {
    ParseUpdateManifest(json);
  } catch (const EUpdateRefused& refused) {
    return refused.what();
  }
  return "read";
}

TEST(UpdateManifest, IsReadWithEveryFieldItDeclares) {
  const TUpdateManifest manifest = ParseUpdateManifest(Manifest());
  EXPECT_EQ(manifest.appId, "com.example.notes");
  EXPECT_EQ(manifest.version, "1.3.0");
  EXPECT_EQ(manifest.notes, "Faster search");
  EXPECT_EQ(manifest.date, "2026-12-14T02:00:00Z");
  EXPECT_EQ(manifest.program.url, "https://example.com/notes-1.3.0");
  EXPECT_EQ(manifest.program.size, 1700000u);
  EXPECT_EQ(manifest.program.runtimeSha256, "");
  ASSERT_TRUE(manifest.package);
  EXPECT_EQ(manifest.package->size, 300000u);
  EXPECT_EQ(manifest.package->runtimeSha256, kOtherHash);
  // Dropping "package" leaves a manifest that offers only the whole program, and dropping "notes"
  // shows that member is optional.
  EXPECT_FALSE(ParseUpdateManifest(Manifest({{"package", ""}, {"notes", ""}})).package) << "a signed program";
  // Plain http to a loopback address is read, unlike the plain http address of a remote host
  // refused in the next test.
  EXPECT_EQ(RefusalOf(Manifest({{"program", "{\"url\": \"http://127.0.0.1:8080/p\", \"size\": 1, \"sha256\": \"" +
                                                kHash + "\", \"signature\": \"" + kSignature + "\"}"}})),
            "read")
      << "plain http on this machine";
}

// Each case breaks one rule. The message must contain that rule's reason somewhere, and every
// refusal must begin with the same prefix.
TEST(UpdateManifest, WhatIsNotAWellFormedManifestIsRefusedWithItsReason) {
  const std::string file = "\"size\": 1, \"sha256\": \"" + kHash + "\", \"signature\": \"" + kSignature + "\"";
  const struct {
    std::string json, reason;
  } cases[] = {
      {std::string(kMaxUpdateManifestBytes + 1, ' '), "is larger than 1048576 bytes"},
      {"<html>Not found</html>", "is not JSON"},
      {Manifest() + ",", "is not JSON"},
      {std::string(500000, '['), "is not JSON"},  // deep, and never a stack overflow
      {"[1, 2]", "is not a JSON object"},
      {Manifest({{"appId", ""}}), "has no \"appId\""},
      {Manifest({{"appId", "7"}}), "has a \"appId\" that is not text"},
      {Manifest({{"version", "\"1.3 beta\""}}), "version \"1.3 beta\" that is no X.Y.Z"},
      {Manifest({{"program", ""}}), "has no \"program\" object"},
      {Manifest({{"program", "{\"url\": \"http://example.com/p\", " + file + "}"}}), "use https"},
      {Manifest({{"program", "{\"url\": \"file:///etc/passwd\", " + file + "}"}}), "names a file of \"program\""},
      {Manifest({{"program", "{\"url\": \"https://example.com/p\", \"size\": -5, \"sha256\": \"" + kHash +
                                 "\", \"signature\": \"" + kSignature + "\"}"}}),
       "has no size in bytes of \"program\""},
      {Manifest({{"program", "{\"url\": \"https://example.com/p\", \"size\": 9, \"sha256\": \"" + std::string(64, 'A') +
                                 "\", \"signature\": \"" + kSignature + "\"}"}}),
       "\"sha256\" of \"program\" that is not 64 lower-case hex digits"},
      {Manifest({{"program", "{\"url\": \"https://example.com/p\", \"size\": 9, \"sha256\": \"" + kHash +
                                 "\", \"signature\": \"" + Base64Encode("short") + "\"}"}}),
       "\"signature\" of \"program\" that is not the base64 of 64 bytes"},
      {Manifest({{"package", "{\"url\": \"https://example.com/p\", " + file + "}"}}), "has no \"runtimeSha256\""},
  };
  for (const auto& c : cases) {
    const std::string refusal = RefusalOf(c.json);
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.json.substr(0, 120) << "\n  gave: " << refusal;
    EXPECT_EQ(refusal.rfind("The update manifest ", 0), 0u) << refusal;
  }
}

// Missing components count as zero, so "1.2" equals "1.2.0". Components compare as numbers, so
// 1.10 is above 1.9. A component of 65535 is accepted, while 65536 is rejected below.
TEST(UpdateVersions, CompareNumberByNumber) {
  const struct {
    const char *a, *b;
    int order;
  } cases[] = {
      {"1.2.0", "1.2", 0},   {"1.10", "1.9", 1}, {"2", "1.99.99.99", 1},
      {"1.2.0.1", "1.2", 1}, {"0.9", "1.0", -1}, {"65535.0", "65534.9", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareReleaseVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  for (const char* bad : {"", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.2a", "-1", " 1"}) {
    EXPECT_FALSE(IsReleaseVersion(bad)) << bad;
    // An invalid operand must make the comparison test false, just as equal versions do.
    EXPECT_FALSE(CompareReleaseVersions(bad, "1.0")) << bad;
  }
}

// ChooseUpdate offers the package alone only when the running program's runtime hash equals the
// package's runtimeSha256. Otherwise it offers the whole program.
TEST(UpdateOffer, ThePackageAloneFitsOnlyTheRuntimeItWasPackedWith) {
  const TUpdateManifest manifest = ParseUpdateManifest(Manifest());
  // Version 1.2.0 of the same app, reporting kOtherHash, the runtime the manifest's package
  // declares.
  TRunningProgram running{"com.example.notes", "1.2.0", kOtherHash};
  TUpdateOffer offer = ChooseUpdate(manifest, running);
  EXPECT_TRUE(offer.available);
  EXPECT_TRUE(offer.packageOnly);
  EXPECT_EQ(offer.file.size, 300000u);

  running.runtimeSha256 = kHash;  // another runtime: the whole program
  offer = ChooseUpdate(manifest, running);
  EXPECT_TRUE(offer.available);
  EXPECT_FALSE(offer.packageOnly);
  EXPECT_EQ(offer.file.url, "https://example.com/notes-1.3.0");

  // "1.3" compares equal to the manifest's "1.3.0", so it counts as the same release, not as an
  // older one.
  for (const char* current : {"1.3.0", "1.3", "2.0"}) {
    running.version = current;
    EXPECT_FALSE(ChooseUpdate(manifest, running).available) << "an equal or lower release, running " << current;
  }
  // A manifest for another app id is refused by throwing, not reported as "no update available".
  running.appId = "com.example.other";
  EXPECT_THROW(ChooseUpdate(manifest, running), EUpdateRefused);
}

// VerifyUpdateFile checks size, hash and signature against the declared file. Each refusal below
// breaks exactly one of them, so that check's own message shows.
TEST(UpdateFile, IsKeptOnlyWithItsDeclaredSizeHashAndTheAppsKey) {
  test::TempDir folder;
  const std::string publicKey = pack::MakeUpdateKeys(folder.File("release.key"));
  const std::string otherKey = pack::MakeUpdateKeys(folder.File("other.key"));
  const std::string bytes(4096, 'p');
  TUpdateFile declared;
  declared.size = bytes.size();
  declared.sha256 = Sha256Hex(bytes);
  declared.signature = pack::SignUpdate(bytes, folder.File("release.key"));
  EXPECT_NO_THROW(VerifyUpdateFile(bytes, declared, publicKey));

  // Runs one verification and returns the refusal's message, or "kept" when nothing was refused.
  const auto refusal = [&](const std::string& got, const TUpdateFile& file, const std::string& key) -> std::string {
    try {
      VerifyUpdateFile(got, file, key);
    } catch (const EUpdateRefused& refused) {
      return refused.what();
    }
    return "kept";
  };
  // 4000 of the 4096 declared bytes: the size check refuses, and its message names the count
  // received.
  EXPECT_NE(refusal(bytes.substr(0, 4000), declared, publicKey).find("holds 4000 bytes where"), std::string::npos);
  std::string changed = bytes;
  // Same length with one byte changed, so the size check passes and the hash check refuses.
  changed[100] = 'q';
  EXPECT_NE(refusal(changed, declared, publicKey).find("SHA-256 differs"), std::string::npos);
  // Size and hash match, but the signature was made with release.key, so it fails under the other
  // pair's public key.
  EXPECT_NE(refusal(bytes, declared, otherKey).find("does not verify"), std::string::npos);
  // Only the signature changes, now made with the other secret key. Size and hash still match, so
  // only the signature check against publicKey can refuse it.
  TUpdateFile resigned = declared;  // a file re-signed with another key, its hash declared anew
  resigned.signature = pack::SignUpdate(bytes, folder.File("other.key"));
  EXPECT_NE(refusal(bytes, resigned, publicKey).find("does not verify"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
