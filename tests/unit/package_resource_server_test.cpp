#include "shared/hosting/package_resource_server.h"

#include <gtest/gtest.h>

#include "runtime/startup_values.h"
#include "shared/hosting/app_origin.h"
#include "shared/hosting/byte_range.h"
#include "engines/webview2/response_stream.h"
#include "engines/webview2/webview2_engine.h"
#include "shared/hosting/resource_address.h"
#include "tests/unit/test_browser.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

std::string Text(const std::shared_ptr<TByteSource>& s) { return ReadAll(*s); }

class ResourceServerTest : public ::testing::Test, public test::StandInFixture {
 protected:
  void SetUp() override {
    auto stream = std::make_shared<TMemoryStream>();
    const auto bytes = test::MakePackage({{"app/index.html", "<h1>package</h1>"},
                                          {"app/img/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "png-bytes"},
                                          {"app/my page.html", "spaced"},
                                          {"app/caf\xC3\xA9.html", "accented"},
                                          {"app/app.js", "js"},
                                          {"app/media/clip.bin", std::string(300000, 'm') + "end"},
                                          {"app/module.wasm", "\0asm"},
                                          {"app/assets.d/readme", "readme"},
                                          {"other/index.html", "other app"}},
                                         kPackagePassword, true);
    stream->Write(bytes.data(), bytes.size());
    zip_.SetPassword(kPackagePassword);
    zip_.Open(stream);
    inputs_.ExeZip = &zip_;
    inputs_.AppDirName = u"app";
    inputs_.AppDirPath = Utf8ToUtf16(dir_.Path() + "/");
    test::WriteText(dir_.File("disk.txt"), "from disk");
    test::WriteText(dir_.File("index.html"), "disk index");
  }

  // The WebView2 engine with the server behind it, as the host wires it.
  std::unique_ptr<TWebView2Engine> ServingEngine() {
    auto engine = std::make_unique<TWebView2Engine>(std::make_unique<test::TestBrowser>(session));
    TEngineEvents events;
    events.resourceRequested = [this](const TEngineRequest& request) {
      return ResolvePackageResource(request.Uri, inputs_, request.Header(u"Range"));
    };
    engine->SetEvents(std::move(events));
    auto& browser = static_cast<test::TestBrowser&>(engine->Browser());
    browser.ParentChanged(true);
    browser.Settle();
    browser.AddWebResourceRequestedFilter(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    return engine;
  }

  test::TempDir dir_;
  TZipArchive zip_;
  TResourceServerInputs inputs_;
};

TEST_F(ResourceServerTest, ResolvesFromThePackageFirst) {
  struct Case {
    const char16_t* uri;
    int status;        // 0: not an address of the app, no answer
    const char* body;  // nullptr: not compared
    const char16_t* type;
  } cases[] = {
      {u"file:///index.html", 200, "<h1>package</h1>", u"text/html"},
      {u"file:///Index.HTML", 200, "<h1>package</h1>", u"text/html"},
      // The scheme test ignores case, the removal of "file:///" does not.
      {u"FILE:///index.html", 404, "Not Found", u"text/plain"},
      {u"file:///img/logo.png", 200, nullptr, u"image/x-png"},
      // Addresses as browsers send them: escapes decoded, no query or fragment.
      {u"file:///my%20page.html", 200, "spaced", u"text/html"},
      {u"file:///my page.html", 200, "spaced", u"text/html"},
      {u"file:///caf%C3%A9.html", 200, "accented", u"text/html"},
      {u"file:///index.html?x=1", 200, "<h1>package</h1>", u"text/html"},
      {u"file:///index.html#top", 200, "<h1>package</h1>", u"text/html"},
      {u"file:///app.js?v=2", 200, "js", u"text/javascript"},
      {u"file:///my%2", 404, "Not Found", u"text/plain"},
      {u"file:///assets.d/readme", 200, "readme", u"application/octet-stream"},
      {u"http://example.com/index.html", 0, nullptr, nullptr},
      {u"https://example.com/", 0, nullptr, nullptr},
      // The app's own address is the app's to answer, also when it has no such file.
      {u"file:///nothing.css", 404, "Not Found", u"text/plain"},
  };
  for (const auto& c : cases) {
    const auto answer = ResolvePackageResource(c.uri, inputs_);
    if (c.status == 0) {
      EXPECT_FALSE(answer) << Utf16ToUtf8(c.uri);
      continue;
    }
    ASSERT_TRUE(answer) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(answer->StatusCode, c.status) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(answer->ContentType, c.type) << Utf16ToUtf8(c.uri);
    if (c.body) {
      EXPECT_EQ(Text(answer->Body), c.body) << Utf16ToUtf8(c.uri);
    } else {
      EXPECT_EQ(answer->Body->Size(), 17u) << Utf16ToUtf8(c.uri);
    }
  }
}

// Addresses are read as browsers send them, at both origins the app's pages
// may live at; malformed escapes stay as they are.
TEST(ResourceAddress, DecodingAndSplitting) {
  const struct {
    const char16_t* uri;
    bool secure;
    const char16_t* path;  // nullptr: not an address of the app
  } cases[] = {
      {u"file:///index.html", false, u"index.html"},
      {u"file:///css/site.css?v=3#x", false, u"css/site.css"},
      {u"file:///my%20page.html", false, u"my page.html"},
      {u"file:///caf%C3%A9.html", false, u"caf\u00E9.html"},
      {u"file:///a%2", false, u"a%2"},
      {u"file:///a%zz.html", false, u"a%zz.html"},
      {u"file:///bad%FF.html", false, u"bad\uFFFD.html"},
      {u"file:///100%25.txt", false, u"100%.txt"},
      {u"file:///x%3Fy.txt?q", false, u"x?y.txt"},
      {u"https://app.localhost/index.html", false, nullptr},
      {u"https://app.localhost/index.html", true, u"index.html"},
      {u"https://APP.localhost:443/js/app.js?v=2", true, u"js/app.js"},
      {u"https://app.localhost/my%20page.html#frag", true, u"my page.html"},
      {u"https://app.localhost/", true, u""},
      {u"https://app.localhost", true, u""},
      {u"https://app.localhost/a/%2e%2e/%2e%2e/secret.txt", true, nullptr},
      {u"https://app.localhost/a/..%5C..%5Csecret.txt", true, nullptr},
      {u"https://app.localhost:8443/index.html", true, nullptr},
      {u"https://app.localhost.evil.com/index.html", true, nullptr},
      {u"http://app.localhost/index.html", true, nullptr},
      {u"https://example.com/index.html", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto path = ResourcePathOf(c.uri, c.secure);
    if (!c.path) {
      EXPECT_FALSE(path) << Utf16ToUtf8(c.uri);
      continue;
    }
    ASSERT_TRUE(path) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(path->path, c.path) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(path->secure, c.secure) << Utf16ToUtf8(c.uri);
  }
}

TEST(ByteRange, SingleRangesAsBrowsersAskForThem) {
  using Kind = TByteRange::Kind;
  const struct {
    const char16_t* header;
    uint64_t size;
    Kind kind;
    uint64_t first, last;
  } cases[] = {
      {u"", 1000, Kind::Whole, 0, 0},
      {u"bytes=0-", 1000, Kind::Part, 0, 999},
      {u"bytes=100-199", 1000, Kind::Part, 100, 199},
      {u"bytes=-500", 1000, Kind::Part, 500, 999},
      {u"bytes=-5000", 1000, Kind::Part, 0, 999},
      {u"bytes=900-5000", 1000, Kind::Part, 900, 999},
      {u"Bytes = 5-5", 1000, Kind::Part, 5, 5},
      {u"bytes=1000-", 1000, Kind::Unsatisfiable, 0, 0},
      {u"bytes=2000-3000", 1000, Kind::Unsatisfiable, 0, 0},
      {u"bytes=-0", 1000, Kind::Unsatisfiable, 0, 0},
      {u"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
      {u"bytes=0-1,5-6", 1000, Kind::Whole, 0, 0},
      {u"bytes=200-100", 1000, Kind::Whole, 0, 0},
      {u"bytes=abc", 1000, Kind::Whole, 0, 0},
      {u"bytes=1-x", 1000, Kind::Whole, 0, 0},
      {u"items=0-5", 1000, Kind::Whole, 0, 0},
      {u"bytes=-", 1000, Kind::Whole, 0, 0},
      {u"bytes=99999999999999999999-", 1000, Kind::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    const TByteRange range = ParseByteRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind) << Utf16ToUtf8(c.header);
    if (c.kind == Kind::Part) {
      EXPECT_EQ(range.first, c.first) << Utf16ToUtf8(c.header);
      EXPECT_EQ(range.last, c.last) << Utf16ToUtf8(c.header);
    }
  }
}

TEST_F(ResourceServerTest, RangesAreAnsweredWithTheirBytesAndHeaders) {
  const uint64_t size = 300003;
  auto part = ResolvePackageResource(u"file:///media/clip.bin", inputs_, u"bytes=299990-");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->StatusCode, 206);
  EXPECT_EQ(part->ReasonPhrase, u"Partial Content");
  EXPECT_EQ(Text(part->Body), "mmmmmmmmmmend");
  EXPECT_EQ(ResponseHeaders(*part),
            u"Content-Type: application/octet-stream; charset=utf-8\r\n"
            u"Content-Range: bytes 299990-300002/300003\r\nAccept-Ranges: bytes");
  auto refused = ResolvePackageResource(u"file:///media/clip.bin", inputs_, u"bytes=400000-");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->StatusCode, 416);
  EXPECT_EQ(refused->Body->Size(), 0u);
  EXPECT_EQ(ResponseHeaders(*refused),
            u"Content-Type: application/octet-stream; charset=utf-8\r\n"
            u"Content-Range: bytes */300003");
  auto whole = ResolvePackageResource(u"file:///media/clip.bin", inputs_, u"bytes=0-1,4-5");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->StatusCode, 200);
  EXPECT_EQ(whole->Body->Size(), size);
  EXPECT_EQ(ResponseHeaders(*whole), u"Content-Type: application/octet-stream; charset=utf-8");
  // From the folder beside the program too.
  auto disk = ResolvePackageResource(u"file:///disk.txt", inputs_, u"bytes=5-");
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->StatusCode, 206);
  EXPECT_EQ(Text(disk->Body), "disk");
}

// An open-ended or very large range is answered with a bounded part (the
// browser asks on for the rest), read from the package as it is read: no
// answer holds a whole large entry. An engine that streams its answers gets
// the whole range, still read as it is sent.
TEST_F(ResourceServerTest, LargeRangesAreAnsweredInBoundedPartsUnlessWholeOnesAreAsked) {
  const uint64_t size = 10u << 20;
  std::string video(size, '\0');
  for (uint64_t i = 0; i < size; ++i) video[i] = static_cast<char>('a' + i % 23);
  TZipArchive big;
  big.SetPassword(kPackagePassword);
  auto stream = std::make_shared<TMemoryStream>();
  const auto bytes = test::MakePackage({{"app/video.webm", video}}, kPackagePassword, false);
  stream->Write(bytes.data(), bytes.size());
  big.Open(stream);
  inputs_.ExeZip = &big;
  // An engine that streams its answers asks for whole ranges.
  const uint64_t whole = UINT64_MAX;
  const struct {
    const char16_t* range;
    uint64_t maxPart, first, last;
  } cases[] = {
      {u"bytes=0-", kMaxPartialAnswer, 0, kMaxPartialAnswer - 1},
      {u"bytes=1000-9000000", kMaxPartialAnswer, 1000, 1000 + kMaxPartialAnswer - 1},
      {u"bytes=10485000-", kMaxPartialAnswer, 10485000, size - 1},
      {u"bytes=-100", kMaxPartialAnswer, size - 100, size - 1},
      {u"bytes=0-", whole, 0, size - 1},
      {u"bytes=1000-9000000", whole, 1000, 9000000},
      {u"bytes=-8000000", whole, size - 8000000, size - 1},
  };
  for (const auto& c : cases) {
    auto answer = ResolvePackageResource(u"file:///video.webm", inputs_, c.range, c.maxPart);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->StatusCode, 206);
    EXPECT_EQ(answer->ContentRange,
              U("bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(size)))
        << Utf16ToUtf8(c.range);
    // Through the stream the browser reads, as its sequential stream.
    const ComPtr<IStream> body = TResponseStream::Make(answer->Body);
    const ComPtr<ISequentialStream> sequential = body.As<ISequentialStream>();
    ASSERT_TRUE(sequential);
    EXPECT_TRUE(body.As<IAgileObject>()) << "read on the browser's own thread";
    std::string read(static_cast<size_t>(c.last - c.first + 10), '\0');
    ULONG got = 0, more = 0;
    EXPECT_EQ(sequential->Read(read.data(), static_cast<ULONG>(read.size()), &got), S_FALSE);
    EXPECT_EQ(got, c.last - c.first + 1);
    EXPECT_EQ(sequential->Read(read.data(), 10, &more), S_FALSE);
    EXPECT_EQ(more, 0u);
    EXPECT_TRUE(read.substr(0, got) == video.substr(c.first, got)) << Utf16ToUtf8(c.range);
  }
}

// Module scripts, style sheets and WebAssembly fail with the wrong type, and
// WebAssembly also with a parameter: the browser's required type wins.
TEST_F(ResourceServerTest, TypesBrowsersEnforceWin) {
  EXPECT_EQ(BrowserContentType(u"a.js", u"text/plain"), u"text/javascript");
  EXPECT_EQ(BrowserContentType(u"a.mjs", u"application/octet-stream"), u"text/javascript");
  EXPECT_EQ(BrowserContentType(u"a.js", u"application/x-javascript"), u"application/x-javascript");
  EXPECT_EQ(BrowserContentType(u"a.CSS", u"text/plain"), u"text/css");
  EXPECT_EQ(BrowserContentType(u"a.wasm", u"application/octet-stream"), u"application/wasm");
  EXPECT_EQ(BrowserContentType(u"a.png", u"image/png"), u"image/png");
  auto wasm = ResolvePackageResource(u"file:///module.wasm", inputs_);
  ASSERT_TRUE(wasm);
  EXPECT_EQ(ResponseHeaders(*wasm), u"Content-Type: application/wasm");
}

TEST_F(ResourceServerTest, TheSecureOriginServesThePackageAndTheFolderOnly) {
  EXPECT_FALSE(ResolvePackageResource(u"https://app.localhost/index.html", inputs_));
  inputs_.SecureOrigin = true;
  auto page = ResolvePackageResource(u"https://app.localhost/index.html?x=1", inputs_);
  ASSERT_TRUE(page);
  EXPECT_EQ(Text(page->Body), "<h1>package</h1>");
  EXPECT_EQ(Text(ResolvePackageResource(u"https://app.localhost/disk.txt", inputs_)->Body), "from disk");
  // No literal paths: an absolute path is no file of the app here, and the
  // app's origin answers for itself (never the network).
  const ustring literal = u"https://app.localhost/" + Utf8ToUtf16(dir_.File("disk.txt"));
  EXPECT_EQ(ResolvePackageResource(literal, inputs_)->StatusCode, 404);
  EXPECT_EQ(ResolvePackageResource(u"https://app.localhost/missing-page.html", inputs_)->StatusCode, 404);
  // file:/// addresses still work.
  EXPECT_TRUE(ResolvePackageResource(u"file:///index.html", inputs_));
}

// An address at the secure origin that climbs out of the app's folder, in
// any encoding a browser passes on, is answered by the program (never the
// network's to answer).
TEST_F(ResourceServerTest, ClimbingAddressesAtTheSecureOriginAreRefusedByTheProgram) {
  inputs_.SecureOrigin = true;
  for (const char16_t* uri :
       {u"https://app.localhost/sub/..%2f..%2fnet-page.html", u"https://app.localhost/%2e%2e/secret.txt",
        u"https://app.localhost/a/%2E%2E%5C%2e%2e%5Cx", u"https://app.localhost/..%5csecret.txt",
        u"https://app.localhost/a/..%2F..%2F..%2Fwin.ini", u"https://APP.localhost:443/%2e%2e%2fx",
        u"https://app.localhost/x/%2e%2e/%2e%2e/y?q#f"}) {
    const auto answer = ResolvePackageResource(uri, inputs_);
    ASSERT_TRUE(answer) << Utf16ToUtf8(uri);
    EXPECT_EQ(answer->StatusCode, 400) << Utf16ToUtf8(uri);
  }
  EXPECT_FALSE(ResolvePackageResource(u"https://example.com/%2e%2e/x", inputs_)) << "another origin is not ours";
}

// A NUL or another control character in the decoded name is answered
// 400 at either origin: never a file beside the program, never with the
// type of the name after the character.
TEST_F(ResourceServerTest, ControlCharactersInTheNameAreRefused) {
  inputs_.SecureOrigin = true;
  test::WriteText(dir_.File("notes.txt"), "<script>alert(1)</script>");
  const char16_t* addresses[] = {
      u"https://app.localhost/notes.txt%00.html",
      u"file:///notes.txt%00.html",
      u"https://app.localhost/index.html%00",
      u"file:///index.html%00.js",
      u"https://app.localhost/notes.txt%0A.html",
      u"https://app.localhost/notes%09.txt",
      u"file:///notes.txt%0D",
      u"https://app.localhost/notes.txt%7F.html",
      u"https://app.localhost/%1Fnotes.txt",
  };
  for (const char16_t* uri : addresses) {
    const auto answer = ResolvePackageResource(uri, inputs_);
    ASSERT_TRUE(answer) << Utf16ToUtf8(uri) << ": the app's address is the app's to answer";
    EXPECT_EQ(answer->StatusCode, 400) << Utf16ToUtf8(uri);
    EXPECT_EQ(answer->ContentType, u"text/plain") << Utf16ToUtf8(uri);
    EXPECT_EQ(Text(answer->Body), "Bad Request") << Utf16ToUtf8(uri);
  }
  // The same names without the character are served.
  EXPECT_EQ(ResolvePackageResource(u"https://app.localhost/notes.txt", inputs_)->StatusCode, 200);
  EXPECT_EQ(ResolvePackageResource(u"https://app.localhost/notes.txt.html", inputs_)->StatusCode, 404);
}

// A page the program serves is the app's own only when it is one of the
// app's packaged files: a file beside the program (a report the app wrote)
// or elsewhere on the disk is data, even though the server reads it.
TEST_F(ResourceServerTest, OnlyTheAppsOwnFilesAreAppPages) {
  test::TempDir elsewhere;
  test::WriteText(elsewhere.File("evil.html"), "<script>vtl.files.writeTextFile()</script>");
  const struct {
    ustring uri;
    bool own;
  } cases[] = {
      {u"file:///index.html", true},  // in the package
      {u"file:///my%20page.html?x#y", true},
      {u"file:///disk.txt", false},  // in the folder beside the program: data
      {u"file:///" + Utf8ToUtf16(elsewhere.File("evil.html")), false},
      {u"file:///" + Utf8ToUtf16(dir_.File("disk.txt")), false},  // a literal path, even to the app's folder
      {u"file:///missing.html", false},
      {u"file:///", false},
      {u"file:///assets.d/", false},
      {u"file:///../" + Utf8ToUtf16(elsewhere.File("evil.html")), false},
      {u"file:///index.html%00", false},
      {u"file:///*.html", false},
      {u"https://app.localhost/index.html", false},
  };
  TAppOrigins origins(false, u"");
  origins.SetAppDocumentRule([this](ustring_view url) { return IsAppDocumentAddress(ustring(url), inputs_); });
  for (const auto& c : cases) {
    EXPECT_EQ(IsAppDocumentAddress(c.uri, inputs_), c.own) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(origins.IsAppPage(c.uri), c.own) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(origins.IsAppDocument(c.uri), c.own) << Utf16ToUtf8(c.uri);
  }
  // At the secure origin every address is of the app's origin (a page may
  // move to any path of it), but only a packaged file is its document.
  inputs_.SecureOrigin = true;
  TAppOrigins secure(true, u"https://portal.example.com");
  secure.SetAppDocumentRule([this](ustring_view url) { return IsAppDocumentAddress(ustring(url), inputs_); });
  const struct {
    const char16_t* uri;
    bool page, document;
  } secureCases[] = {
      {u"https://app.localhost/index.html", true, true},
      {u"https://app.localhost/my%20page.html#top", true, true},
      {u"https://app.localhost/disk.txt", true, false},  // written beside the program
      {u"https://app.localhost/settings", true, false},  // a route a page moved to
      {u"https://app.localhost/a/..%2f..%2fdisk.txt", true, false},
      {u"https://portal.example.com/app", true, true},  // trusted: judged by its origin
      {u"https://evil.example/index.html", false, false},
  };
  for (const auto& c : secureCases) {
    EXPECT_EQ(secure.IsAppPage(c.uri), c.page) << Utf16ToUtf8(c.uri);
    EXPECT_EQ(secure.IsAppDocument(c.uri), c.document) << Utf16ToUtf8(c.uri);
  }
  // Without a package the app's files are those beside the program.
  inputs_.ExeZip = nullptr;
  EXPECT_TRUE(IsAppDocumentAddress(u"https://app.localhost/disk.txt", inputs_));
  // The server still reads the literal path when asked for it.
  EXPECT_EQ(ResolvePackageResource(u"file:///" + Utf8ToUtf16(elsewhere.File("evil.html")), inputs_)->StatusCode, 200);
}

TEST_F(ResourceServerTest, DiskSourcesAndSwitches) {
  // The literal path: an absolute file:/// path names a file on disk.
  const ustring diskUri = u"file:///" + Utf8ToUtf16(dir_.File("disk.txt"));
  auto answer = ResolvePackageResource(diskUri, inputs_);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Text(answer->Body), "from disk");
  EXPECT_EQ(answer->ContentType, u"text/plain");

  inputs_.AppDirName.clear();  // no package: only the disk sources
  EXPECT_EQ(Text(ResolvePackageResource(u"file:///index.html", inputs_)->Body), "disk index");
  inputs_.AppDirName = u"other";
  EXPECT_EQ(Text(ResolvePackageResource(u"file:///index.html", inputs_)->Body), "other app");
  inputs_.HandleRequests = false;
  EXPECT_FALSE(ResolvePackageResource(u"file:///index.html", inputs_));
}

TEST_F(ResourceServerTest, AnswersThroughTheBrowserWithTheOneHeaderLine) {
  session->transcript().Clear();
  const auto engine = ServingEngine();
  test::TestBrowser& browser = static_cast<test::TestBrowser&>(engine->Browser());
  for (const char16_t* uri :
       {u"file:///index.html", u"file:///img/logo.png", u"http://example.com/", u"file:///index.html"}) {
    Page().RequestResource(uri);
    browser.Settle();
  }
  const auto& t = Transcript();
  ASSERT_GE(t.size(), 4u);
  const auto& html = t[t.size() - 4];
  EXPECT_NE(html.find("\"answered\":true,\"status\":200,\"reason\":\"OK\","
                      "\"headers\":\"Content-Type: text/html; charset=utf-8\",\"bodyLength\":16"),
            std::string::npos)
      << html;
  EXPECT_NE(t[t.size() - 3].find("\"headers\":\"Content-Type: image/x-png; charset=utf-8\""), std::string::npos);
  EXPECT_NE(t[t.size() - 2].find("\"answered\":false"), std::string::npos);
  EXPECT_EQ(t.back(), html) << "the same resource twice gives identical answers";
}

TEST_F(ResourceServerTest, AnUnreadableEntryGivesNoAnswerAndServingGoesOn) {
  // A package whose entry for index.html is damaged (wrong password).
  auto stream = std::make_shared<TMemoryStream>();
  const auto bytes = test::MakePackage({{"app/index.html", "x"}}, "another-password");
  stream->Write(bytes.data(), bytes.size());
  TZipArchive damaged;
  damaged.SetPassword(kPackagePassword);
  damaged.Open(stream);
  inputs_.ExeZip = &damaged;
  EXPECT_THROW(ResolvePackageResource(u"file:///index.html", inputs_), EZipError);
  session->transcript().Clear();
  const auto engine = ServingEngine();
  test::TestBrowser& browser = static_cast<test::TestBrowser&>(engine->Browser());
  Page().RequestResource(u"file:///index.html");
  browser.Settle();
  EXPECT_NE(Transcript().back().find("\"answered\":false"), std::string::npos);
  inputs_.ExeZip = &zip_;
  Page().RequestResource(u"file:///index.html");
  browser.Settle();
  EXPECT_NE(Transcript().back().find("\"answered\":true"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
