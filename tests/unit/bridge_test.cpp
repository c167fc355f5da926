// The script bridge's dispatcher and commands against a fake system and the
// WebView2 double (replies are read from its transcript).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <deque>
#include <map>
#include <optional>

#include "shared/bridge/bridge_files.h"
#include "tests/unit/bridge_fixture.h"

namespace vantrel {
namespace {

using F = TBridgeFunction;
using BridgeTest = test::BridgeFixture;
using test::FakePlatform;
// Some messages below are written whole, as a page posts them; the numbers
// they call by are these.
static_assert(static_cast<int>(F::Hello) == 10001 && static_cast<int>(F::OpenFile) == 20001 &&
              static_cast<int>(F::SaveFile) == 20002 && static_cast<int>(F::WriteTextFile) == 30003);

TEST_F(BridgeTest, CallsAreReadByTheMemberRules) {
  // The reply Hello gives to uuid "u-1"; rows sharing it must be read as that call.
  const std::string hello = "{\"uuid\": \"u-1\", \"success\": true, \"result\": \"2021.10\"}";
  struct Case {
    const char* message;
    // Empty means the message is ignored and nothing is posted.
    std::string reply;  // empty: no reply
  } cases[] = {
      {R"({"id":10001,"uuid":"u-1","data":{}})", hello},
      {R"({"id":"10001","uuid":"u-1","data":{}})", hello},
      {R"({"data":{},"uuid":"u-1","id":10001})", hello},
      {R"({"id":10001,"uuid":"u-1","data":{},"id":99999})", hello},
      {R"({"id":10001,"uuid":null,"data":{}})", "{\"uuid\": \"\", \"success\": true, \"result\": \"2021.10\"}"},
      {R"({"id":10001,"uuid":12.50,"data":{}})", "{\"uuid\": \"12.50\", \"success\": true, \"result\": \"2021.10\"}"},
      {R"({"id":10001,"uuid":true,"data":{}})", "{\"uuid\": \"true\", \"success\": true, \"result\": \"2021.10\"}"},
      // An identifier cannot break out of its string in the reply.
      {R"({"id":10001,"uuid":"a\"b\\c","data":{}})",
       "{\"uuid\": \"a\\\"b\\\\c\", \"success\": true, \"result\": \"2021.10\"}"},
      {R"({"id":99999,"uuid":"u-1","data":{}})", ""},
      {R"({"id":1.5,"uuid":"u-1","data":{}})", ""},
      {R"({"id":10001.0,"uuid":"u-1","data":{}})", ""},
      {R"({"id":1e4,"uuid":"u-1","data":{}})", ""},
      {R"({"id":"abc","uuid":"u-1","data":{}})", ""},
      {R"({"id":"","uuid":"u-1","data":{}})", ""},
      {R"({"id":null,"uuid":"u-1","data":{}})", ""},
      {R"({"id":4294977297,"uuid":"u-1","data":{}})", ""},
      {R"({"id":10001,"uuid":"u-1"})", ""},
      {R"({"id":10001,"uuid":"u-1","data":"x"})", ""},
      {R"({"id":10001,"uuid":"u-1","data":[]})", ""},
      {R"({"id":10001,"uuid":"u-1","data":null})", ""},
      {R"({"id":10001,"data":{}})", ""},
      {R"({"id":[10001],"uuid":"u-1","data":{}})", ""},
      {R"({"id":10001,"uuid":{},"data":{}})", ""},
      {R"({"ID":10001,"uuid":"u-1","data":{}})", ""},
      {R"([10001])", ""},
      {R"("vtl-webbrowser-clicked")", ""},
      {R"({"id":10001,)", ""},
      // Text that is no JSON at all, but names its call: refused to it.
      {R"({"id":10001,"uuid":"u-1","data":{}} x)",
       "{\"uuid\": \"u-1\", \"success\": false, \"result\": \"The call cannot be read: The message is not valid "
       "JSON\"}"},
      {R"({"id":10001,"uuid" : "u-1","data":{"a":})",
       "{\"uuid\": \"u-1\", \"success\": false, \"result\": \"The call "
       "cannot be read: The message is not valid JSON\"}"},
      // An identifier no page-side script makes is not taken from a broken text.
      {R"({"id":10001,"uuid":"u 1","data":{)", ""},
      {R"({"id":10001,"uuid":"u\"1","data":{)", ""},
  };
  // Read by these rows: an id may be a number or a numeric string, and a repeated member keeps its
  // first value. A uuid of null, a number or true is echoed as text, "12.50" as written. An id
  // with a fraction or exponent is refused. 4294977297 is 2^32 + 10001, so it is refused although
  // its low 32 bits name Hello.
  for (const auto& c : cases) EXPECT_EQ(Call(c.message), c.reply) << c.message;
}

// Native services answer the application's own pages only, by origin.
TEST_F(BridgeTest, OnlyTheApplicationsOwnPagesAreAnswered) {
  const std::string hello = R"({"id":10001,"uuid":"u-1","data":{}})";
  const std::string write = R"({"id":30003,"uuid":"u-2","data":{"filePath":"C:\x\a.txt","contents":"x"}})";
  // None of these is an application page under the default rules, not even app.localhost. Both the
  // hello and the write are dropped, and each leaves an error naming the origin.
  for (const ustring source : {u"https://evil.example/", u"https://app.localhost/index.html",
                               u"file://evil/share/a.html", u"about:blank", u""}) {
    EXPECT_EQ(Call(hello, source), "") << Utf16ToUtf8(source);
    EXPECT_NE(module.LastCallError().find("not the application's own"), std::string::npos);
    EXPECT_EQ(Call(write, source), "") << Utf16ToUtf8(source);
  }
  // The write from foreign pages reached no file.
  EXPECT_TRUE(platform.files.empty());
  // Reply's text begins with `{"uuid": "`, which is 10 characters, so replace(10, 3, "u-1") swaps
  // its "c-1" for this call's uuid.
  EXPECT_EQ(Call(hello, u"file:///index.html"), Reply("\"2021.10\"").replace(10, 3, "u-1"));

  // With secure set and one trusted origin, app.localhost and the portal are answered, file pages
  // still are, and a host that only starts with app.localhost is not.
  module.SetAppOrigins(TAppOrigins(true, u"https://portal.example.com"));
  for (const ustring source : {u"https://app.localhost/index.html", u"https://portal.example.com/app", u"file:///x"}) {
    EXPECT_NE(Call(hello, source), "") << Utf16ToUtf8(source);
  }
  EXPECT_EQ(Call(hello, u"https://app.localhost.evil.com/"), "");
}

// The bridge serves the document by the address it was loaded from: a
// page of the app's origin that is no packaged file (one the app wrote and
// showed) gets nothing, even after it took a packaged page's address.
TEST_F(BridgeTest, OnlyDocumentsLoadedFromThePackageAreAnswered) {
  TAppOrigins origins(false, u"");
  origins.SetAppDocumentRule([](ustring_view url) { return url == u"file:///index.html"; });
  module.SetAppOrigins(origins);
  form.SetAppOrigins(origins);
  const std::string hello = R"({"id":10001,"uuid":"u-1","data":{}})";
  const std::string answered = Reply("\"2021.10\"").replace(10, 3, "u-1");
  const auto load = [&](const ustring& url, bool success = true) {
    Page().Navigate(url, success);
    form.Browser().Settle();
  };
  load(u"file:///export.html");
  // The loaded document is export.html, so a call giving index.html's address as its source is not
  // answered.
  EXPECT_EQ(Call(hello, u"file:///index.html"), "") << "history.pushState to a packaged page's address";
  // A failed navigation leaves the browser's error page, which is not the packaged document
  // either.
  load(u"file:///index.html", false);  // the browser's error page
  EXPECT_EQ(Call(hello, u"file:///index.html"), "");
  load(u"file:///index.html");
  EXPECT_EQ(Call(hello, u"file:///index.html"), answered);
}

// A dialog runs its own message loop, which WebView2 forbids inside its
// event handlers: it is shown after the handler returned, and whoever waits
// (a close) learns when the command has ended and its reply was posted.
TEST_F(BridgeTest, DialogsWaitForTheHandlerAndTheirEndIsAnnounced) {
  // From inside the dialog hook, records whether a command is counted as running, and in the
  // finish callback how many replies were posted.
  std::vector<std::string> seen;
  platform.whileDialogIsOpen = [&] {
    seen.push_back(module.IsRunningCommand() ? "open, running" : "open, idle");
    // A hello arriving while a dialog is open is answered at once, inside the dialog's loop.
    module.HandleWebMessage(u"", U(R"({"id":10001,"uuid":"inner","data":{}})"));  // answered meanwhile
  };
  // Replies() clears the transcript, so the count covers everything posted up to that point.
  module.SetOnCommandsFinished(
      [&](void*) { seen.push_back("finished after " + std::to_string(Replies().size()) + " replies"); });
  // Both dialog commands only queue their work here, which is why no dialog is shown until
  // RunLaterWork.
  module.HandleWebMessage(u"", U(R"({"id":20001,"uuid":"outer","data":{"title":"First"}})"));
  module.HandleWebMessage(u"", U(R"({"id":20002,"uuid":"second","data":{"title":"Second"}})"));
  EXPECT_TRUE(platform.dialogs.empty()) << "no dialog inside the message handler";
  EXPECT_TRUE(module.IsRunningCommand()) << "a command waiting for its dialog counts as running";
  platform.RunLaterWork();
  ASSERT_EQ(platform.dialogs.size(), 2u) << "one after the other";
  EXPECT_EQ(platform.dialogs[0].second.Title, u"First");
  EXPECT_EQ(platform.dialogs[1].second.Title, u"Second");
  // Four replies: one inner hello during each dialog plus the two dialog commands' own. The finish
  // is announced once, after both commands.
  EXPECT_EQ(seen, (std::vector<std::string>{"open, running", "open, running", "finished after 4 replies"}));
  EXPECT_FALSE(module.IsRunningCommand());
  // An unreadable call posts no reply but still announces the end, so `seen` grows by one.
  Call(R"({"id":10001,"uuid":"u","data":[]})");  // unreadable: still announced
  EXPECT_EQ(seen.size(), 4u);
}

// Wildcards and NULs would reach more than the one file or folder named.
TEST_F(BridgeTest, PathsWithWildcardsOrNulsAreRefused) {
  platform.files[u"C:\\logs\\a.log"] = "x";
  platform.folders = {u"C:\\logs", u"C:\\a", u"C:\\b"};
  const struct {
    F id;
    const char* data;
  } refused[] = {
      {F::FileExists, R"({"filePath":"C:\\logs\\*.log"})"},
      {F::FileDelete, R"({"filePath":"C:\\logs\\?.log"})"},
      {F::FileDelete, R"({"filePath":"C:\\logs\\a.log\u0000b"})"},
      {F::DirExists, R"({"dirPath":"C:\\lo*"})"},
      {F::DeleteDir, R"({"dirPath":"C:\\a\u0000C:\\b"})"},
      {F::DeleteDir, R"({"dirPath":"C:\\*"})"},
      {F::DeleteDir, R"({"dirPath":"\\\\?\\C:\\?"})"},
  };
  // Each refusal answers false rather than an error, and nothing is touched.
  for (const auto& c : refused) EXPECT_EQ(Call(c.id, c.data), Reply("false")) << c.data;
  EXPECT_EQ(platform.folders.size(), 3u);
  EXPECT_EQ(platform.files.size(), 1u);
  // The reason comes from FakePlatform::InvalidPathMessage, and no folder chain is made first.
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"C:\\out\\*.txt","contents":"x"})"),
            Reply(R"("Cannot create file \"C:\\out\\*.txt\". The filename is incorrect.")", false));
  EXPECT_TRUE(platform.createdFolders.empty());
  EXPECT_EQ(platform.files.size(), 1u);
  // The long-path prefix keeps its "?"; the one folder named goes.
  platform.folders.push_back(u"\\\\?\\C:\\a");
  EXPECT_EQ(Call(F::DeleteDir, R"({"dirPath":"\\\\?\\C:\\a"})"), Reply("true"));
  EXPECT_EQ(Call(F::DeleteDir, R"({"dirPath":"C:\\b"})"), Reply("true"));
}

TEST_F(BridgeTest, UnreadableCallsLeaveAnErrorAndLaterCallsWork) {
  EXPECT_EQ(Call(R"({"id":10001,"uuid":"u-1","data":[]})"), "");
  EXPECT_NE(module.LastCallError().find("data"), std::string::npos);
  EXPECT_EQ(Call(F::Hello, "{}"), Reply("\"2021.10\""));
  EXPECT_EQ(module.LastCallError(), "");
}

// JSON.stringify writes a page's lone surrogate as an escape no parser
// takes: the call is read with U+FFFD in its place, and answered.
TEST_F(BridgeTest, ALoneSurrogateInACallIsReadAsTheReplacementCharacter) {
  // The expected bytes are the BOM, "x", U+FFFD as EF BF BD, "y", and the CRLF that TextFileBytes
  // adds to the last line.
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"C:\\a.txt","contents":"x\ud800y"})"), Reply("true"));
  EXPECT_EQ(platform.files[u"C:\\a.txt"], "\xEF\xBB\xBFx\xEF\xBF\xBDy\r\n");
}

TEST_F(BridgeTest, DeeplyNestedMessagesAreRefusedWithoutExhaustingTheStack) {
  const std::string deep(500000, '[');
  // The id and uuid come before the deep member, so the refusal can be posted to this call.
  EXPECT_EQ(Call("{\"id\":10001,\"uuid\":\"u\",\"data\":{},\"x\":" + deep + std::string(500000, ']') + "}"),
            "{\"uuid\": \"u\", \"success\": false, \"result\": \"The call cannot be read: The message is nested "
            "deeper than 1000 levels\"}");
  // Up to the limit a message is read as any other.
  EXPECT_EQ(
      Call("{\"id\":10001,\"uuid\":\"u\",\"data\":{},\"x\":" + std::string(999, '[') + std::string(999, ']') + "}"),
      "{\"uuid\": \"u\", \"success\": true, \"result\": \"2021.10\"}");
  // Nested from its first character, this message names no call, so nothing is posted.
  EXPECT_EQ(Call(deep), "");
  // The module still answers after both refusals.
  EXPECT_EQ(Call(F::Hello, "{}"), Reply("\"2021.10\""));
}

TEST_F(BridgeTest, MessagesArriveThroughTheBrowserEvent) {
  form.SetOnWebMessage([this](TPageMessage message) { module.HandleWebMessage(std::move(message)); });
  // Reaches the module through the form's web message event instead of Call; the reply is still
  // read from the transcript.
  Page().PostMessageJson(u"{\"id\":10002,\"uuid\":\"c-1\",\"data\":{}}");
  form.Browser().Settle();
  EXPECT_EQ(Replies(), std::vector<std::string>{Reply("true")});
  // In runtime mode the click text is an ordinary (unreadable) message.
  Page().PostMessageString(u"vtl-webbrowser-clicked");
  form.Browser().Settle();
  EXPECT_TRUE(Replies().empty());
  EXPECT_EQ(form.parentFocused, 0);
  EXPECT_FALSE(module.LastCallError().empty());
}

// vtl.files.getPaths: the paths of the File objects the page posted with
// its call, in order, null for an object that is no file; none posted, none
// answered. The paths live only for the call they came with.
TEST_F(BridgeTest, FilesPostedWithACallGiveTheirPaths) {
  form.SetOnWebMessage([this](TPageMessage message) { module.HandleWebMessage(std::move(message)); });
  const ustring call = u"{\"id\":30011,\"uuid\":\"p-1\",\"data\":{}}";
  // Three posted objects: a path holding quotes, one that is no file, and a non-ASCII path.
  Page().PostMessageWithFiles(call, {u"C:\\Users\\ana\\My \"notes\".txt", std::nullopt, u"D:\\ü.png"});
  form.Browser().Settle();
  // The quotes are escaped in the reply, the non-file object becomes null, and the non-ASCII
  // letter is written as is.
  EXPECT_EQ(Replies(), std::vector<std::string>{"{\"uuid\": \"p-1\", \"success\": true, \"result\": "
                                                R"(["C:\\Users\\ana\\My \"notes\".txt",null,"D:\\ü.png"]})"});
  // The same call without files gets an empty list: earlier paths do not carry over.
  Page().PostMessageJson(call);
  form.Browser().Settle();
  EXPECT_EQ(Replies(), std::vector<std::string>{"{\"uuid\": \"p-1\", \"success\": true, \"result\": []}"});
  // A page that is not the application's own learns nothing.
  module.HandleWebMessage(u"https://elsewhere.example/", u"", Utf16ToUtf8(call), {u"C:\\secret.txt"});
  EXPECT_TRUE(Replies().empty());
}

TEST_F(BridgeTest, DesignModeClickMovesTheFocusAndIsNotACall) {
  // With no package the module is in design mode, which is also why IsRuntime answers false at the
  // end.
  module.SetExeZip(nullptr);
  module.HandleWebMessage(u"vtl-webbrowser-clicked", u"\"vtl-webbrowser-clicked\"");
  EXPECT_EQ(form.parentFocused, 1);
  EXPECT_TRUE(module.LastCallError().empty());
  EXPECT_TRUE(Replies().empty());
  // The click text is matched case-sensitively, so this message moves nothing.
  module.HandleWebMessage(u"VTL-webbrowser-clicked", u"\"VTL-webbrowser-clicked\"");
  EXPECT_EQ(form.parentFocused, 1);
  EXPECT_EQ(Call(F::IsRuntime, "{}"), Reply("false"));
}

TEST_F(BridgeTest, SimpleCommandsReply) {
  EXPECT_EQ(Call(F::Hello, "{}"), Reply("\"2021.10\""));
  EXPECT_EQ(Call(F::IsRuntime, "{}"), Reply("true"));
  EXPECT_EQ(Call(F::GetTempDir, "{}"), Reply(R"("C:\\Users\\ana\\AppData\\Local\\Temp\\")"));
  EXPECT_EQ(Call(F::GetUserDocumentsDir, "{}"), Reply(R"("C:\\Users\\ana\\Documents\\")"));
  EXPECT_EQ(Call(F::GetUserDesktopDir, "{}"), Reply(R"("C:\\Users\\ana\\Desktop\\")"));
  EXPECT_EQ(Call(F::InFullscreen, "{}"), Reply("false"));
  int closes = 0;
  void* sender = nullptr;
  // The comma operator runs both steps in one lambda body.
  module.SetOnAppCloseRequest([&](void* s) { ++closes, sender = s; });
  // AppClose posts no reply; it only raises the close request with the module as sender.
  EXPECT_EQ(Call(F::AppClose, "{}"), "");
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(sender, &module);
}

TEST_F(BridgeTest, FileAndFolderCommandsFollowThePathRule) {
  platform.files[u"C:\\Apps\\Demo\\index.html"] = "x";
  // Stored with forward slashes because absolute paths reach the platform unchanged; a relative
  // path is looked up under the application folder.
  platform.files[u"C:/data/a.txt"] = "y";
  platform.folders = {u"C:\\Apps\\Demo\\data", u"D:\\x"};
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":"index.html"})"), Reply("true"));
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":"C:/data/a.txt"})"), Reply("true"));
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":"missing.txt"})"), Reply("false"));
  EXPECT_EQ(Call(F::FileExists, R"({})"), Reply("\"Missing filePath\"", false));
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":null})"), Reply("\"Missing filePath\"", false));
  // Null, absent and empty paths all give "Missing filePath".
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":""})"), Reply("\"Missing filePath\"", false));
  // A path of the wrong type gets no reply at all.
  EXPECT_EQ(Call(F::FileExists, R"({"filePath":{}})"), "");
  EXPECT_EQ(Call(F::FileDelete, R"({"filePath":"index.html"})"), Reply("true"));
  // The file was removed by the previous call, so the second delete answers false.
  EXPECT_EQ(Call(F::FileDelete, R"({"filePath":"index.html"})"), Reply("false"));
  EXPECT_EQ(Call(F::FileDelete, R"({})"), Reply("\"Missing filePath\"", false));
  EXPECT_EQ(Call(F::DirExists, R"({"dirPath":"data"})"), Reply("true"));
  EXPECT_EQ(Call(F::DirExists, R"({"dirPath":"D:\\x"})"), Reply("true"));
  EXPECT_EQ(Call(F::DirExists, R"({})"), Reply("\"Missing dirPath\"", false));
  EXPECT_EQ(Call(F::DeleteDir, R"({"dirPath":"data"})"), Reply("true"));
  EXPECT_EQ(Call(F::DeleteDir, R"({"dirPath":"data"})"), Reply("false"));
  EXPECT_EQ(Call(F::DeleteDir, R"({"dirPath":""})"), Reply("\"Missing dirPath\"", false));
}

// A command for files never acts on a folder, nor one for folders on a file:
// each answers false and leaves the other kind where it is.
TEST_F(BridgeTest, FileAndFolderCommandsActOnlyOnTheirKind) {
  // FakePlatform::DeleteDirectory would erase a file as well, so a false reply from deleteDir on a
  // file shows that the command checks the kind first.
  const struct {
    F id;
    const char* data;
    const char* reply;
  } cases[] = {
      {F::FileDelete, R"({"filePath":"data"})", "false"},      // deleteFile on a folder
      {F::DeleteDir, R"({"dirPath":"index.html"})", "false"},  // deleteDir on a file
      {F::DeleteDir, R"({"dirPath":"C:/data/a.txt"})", "false"},
      {F::FileExists, R"({"filePath":"data"})", "false"},      // fileExists on a folder
      {F::DirExists, R"({"dirPath":"index.html"})", "false"},  // dirExists on a file
      {F::DeleteDir, R"({"dirPath":"data"})", "true"},
      {F::FileDelete, R"({"filePath":"index.html"})", "true"},
  };
  platform.files = {{u"C:\\Apps\\Demo\\index.html", "x"}, {u"C:/data/a.txt", "y"}};
  platform.folders = {u"C:\\Apps\\Demo\\data"};
  for (const auto& c : cases) {
    // On a false reply neither container may shrink. The true rows then remove one folder and one
    // file.
    const size_t filesBefore = platform.files.size(), foldersBefore = platform.folders.size();
    EXPECT_EQ(Call(c.id, c.data), Reply(c.reply)) << static_cast<int>(c.id) << " " << c.data;
    if (std::string(c.reply) == "false") {
      EXPECT_EQ(platform.files.size(), filesBefore) << c.data;
      EXPECT_EQ(platform.folders.size(), foldersBefore) << c.data;
    }
  }
  EXPECT_TRUE(platform.files.count(u"C:/data/a.txt"));
}

// Paths with a drive (even drive-relative ones) and UNC paths are kept as given. Any other path is
// appended to the application folder with "/" turned into "\\" and nothing collapsed, so "/x"
// yields a doubled separator and ".." stays in the result.
TEST(BridgePathRule, AbsoluteOrUnderTheApplicationFolder) {
  const ustring app = u"C:\\Apps\\Demo\\";
  struct Case {
    const char16_t* given;
    const char16_t* resolved;
  } cases[] = {
      {u"C:/data/a.txt", u"C:/data/a.txt"},
      {u"d:relative.txt", u"d:relative.txt"},
      {u"\\\\server\\share\\a.txt", u"\\\\server\\share\\a.txt"},
      {u"index.html", u"C:\\Apps\\Demo\\index.html"},
      {u"sub/dir/a.txt", u"C:\\Apps\\Demo\\sub\\dir\\a.txt"},
      {u"/x", u"C:\\Apps\\Demo\\\\x"},
      {u"//x", u"C:\\Apps\\Demo\\\\\\x"},
      {u"../up.txt", u"C:\\Apps\\Demo\\..\\up.txt"},
      {u"\\x", u"C:\\Apps\\Demo\\\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveBridgePath(c.given, app), c.resolved) << Utf16ToUtf8(c.given);
}

// Each line ends in CRLF, the last one included. "\r", "\n" and "\r\n" each end one line, so
// "a\r\r\nb" gives two line ends. Empty text is the BOM alone, a NUL ends the text, and other
// characters are written as UTF-8.
TEST(BridgeTextFile, BytesAreBomAndCrLfLines) {
  struct Case {
    ustring contents;
    std::string bytes;
  } cases[] = {
      {u"", "\xEF\xBB\xBF"},
      {u"a",
       "\xEF\xBB\xBF"
       "a\r\n"},
      {u"a\nb",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {u"a\r\nb\r\n",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {u"a\rb",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {u"a\n\nb",
       "\xEF\xBB\xBF"
       "a\r\n\r\nb\r\n"},
      {u"a\r\r\nb",
       "\xEF\xBB\xBF"
       "a\r\n\r\nb\r\n"},
      {u"\n",
       "\xEF\xBB\xBF"
       "\r\n"},
      {ustring(u"a\0b", 3),
       "\xEF\xBB\xBF"
       "a\r\n"},
      {u"caf\u00e9 \u20ac",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9 \xE2\x82\xAC\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFileBytes(c.contents), c.bytes) << Utf16ToUtf8(c.contents);
}

// The page's text arrives as UTF-8 inside the call: written as its UTF-16
// reading would be, what is not UTF-8 as U+FFFD, also where a long line is
// handled in blocks and a character spans the block's end.
TEST(BridgeTextFile, Utf8TextIsWrittenAsItsUtf16Reading) {
  std::string longLine;
  // Every fifth character (i % 5 == 0) is the three-byte euro sign: 14000 of them plus 56000 "x"
  // make 98000 bytes in 70000 characters.
  for (int i = 0; i < 70000; ++i) longLine += i % 5 ? "x" : "\xE2\x82\xAC";
  const std::string cases[] = {
      "plain\nlines",
      "caf\xC3\xA9\r\n\xF0\x9F\x98\x80",
      "bad \xFF byte, cut \xE2\x82 sequence, lone \x80 continuation",
      "overlong \xC0\xAF and surrogate \xED\xA0\x80 end\xE2",
      longLine,
      longLine + "\xFF" + longLine,
      std::string(65535, 'a') + "\xF0\x9F\x98\x80" + std::string(10, 'b'),
  };
  for (const auto& utf8 : cases) {
    // Writing straight from UTF-8 must give the same bytes as converting to UTF-16 first.
    EXPECT_TRUE(TextFileBytes(std::string_view(utf8)) == TextFileBytes(Utf8ToUtf16(utf8))) << utf8.substr(0, 60);
  }
}

TEST_F(BridgeTest, WriteTextFileMakesTheFolderChainAndReportsFailures) {
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"out/new/a.txt","contents":"a\nb"})"), Reply("true"));
  // ForceDirectories is asked once, for the file's parent; making the chain is up to the platform.
  EXPECT_EQ(platform.createdFolders, std::vector<ustring>{u"C:\\Apps\\Demo\\out\\new"});
  EXPECT_EQ(platform.files[u"C:\\Apps\\Demo\\out\\new\\a.txt"],
            "\xEF\xBB\xBF"
            "a\r\nb\r\n");
  // Missing contents write a file holding only the BOM.
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"C:/data/e.txt"})"), Reply("true"));
  EXPECT_EQ(platform.files[u"C:/data/e.txt"], "\xEF\xBB\xBF");
  EXPECT_EQ(Call(F::WriteTextFile, R"({"contents":"a"})"), Reply("\"Missing filePath\"", false));
  // Contents of the wrong type get no reply.
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"a.txt","contents":{}})"), "");

  // CannotCreate puts the resolved path before the reason; WriteFailed below gives the reason
  // alone.
  platform.writeResult = {TWriteFileStatus::CannotCreate, u"Access is denied."};
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"C:\\locked\\a.txt","contents":"a"})"),
            Reply(R"("Cannot create file \"C:\\locked\\a.txt\". Access is denied.")", false));
  platform.writeResult = {TWriteFileStatus::WriteFailed, u"There is not enough space on the disk."};
  EXPECT_EQ(Call(F::WriteTextFile, R"({"filePath":"a.txt"})"),
            Reply("\"There is not enough space on the disk.\"", false));
}

TEST_F(BridgeTest, FileDialogsTakeTheirSettingsFromTheCall) {
  platform.dialogAnswer = u"C:\\Users\\ana\\notes.txt";
  // Pairs are split at ";" and each pair at "|", giving a label and a pattern.
  EXPECT_EQ(Call(F::OpenFile, R"({"fileTypes":"Text|*.txt;All|*.*"})"), Reply(R"("C:\\Users\\ana\\notes.txt")"));
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].first, TFileDialogKind::Open);
  const auto& open = platform.dialogs[0].second;
  // With no title given, the default "Open file" is used; an empty FileName is passed through.
  EXPECT_EQ(open.Title, u"Open file");
  EXPECT_EQ(open.FileName, u"");
  using Filters = std::vector<std::pair<ustring, ustring>>;
  EXPECT_EQ(open.Filters, (Filters{{u"Text", u"*.txt"}, {u"All", u"*.*"}}));
  EXPECT_FALSE(open.OverwritePrompt);

  // With no answer set, the dialog is treated as cancelled and OpenFile replies with an empty
  // string.
  platform.dialogAnswer.reset();
  // "Text" has no "|", so no filter is made. An explicit empty title is kept instead of the
  // default.
  EXPECT_EQ(Call(F::OpenFile, R"({"fileTypes":"Text","title":"","fileName":"a.txt"})"), Reply("\"\""));
  EXPECT_TRUE(module.FileOpenDialog().Filters.empty());
  EXPECT_EQ(module.FileOpenDialog().Title, u"");
  EXPECT_EQ(module.FileOpenDialog().FileName, u"a.txt");
  EXPECT_EQ(Call(F::OpenFile, R"({"fileTypes":"Images|*.png;*.jpg|x|y;A|b|c;|"})"), Reply("\"\""));
  // By this expectation only pieces with exactly one "|" become filters: "*.jpg|x|y" and "A|b|c"
  // are dropped, and "|" gives an empty pair.
  EXPECT_EQ(module.FileOpenDialog().Filters, (Filters{{u"Images", u"*.png"}, {u"", u""}}));

  // overwritePrompt takes true or false in any case, numbers, or numeric text (nonzero is true),
  // and null as false. Any other text, or an array, gets no reply and opens no dialog.
  struct Case {
    const char* data;
    bool answered, prompt;
  } saves[] = {
      {R"({})", true, false},
      {R"({"overwritePrompt":true})", true, true},
      {R"({"overwritePrompt":"TRUE"})", true, true},
      {R"({"overwritePrompt":"False"})", true, false},
      {R"({"overwritePrompt":1})", true, true},
      {R"({"overwritePrompt":0})", true, false},
      {R"({"overwritePrompt":"2.5"})", true, true},
      {R"({"overwritePrompt":null})", true, false},
      {R"({"overwritePrompt":"yes"})", false, false},
      {R"({"overwritePrompt":[]})", false, false},
  };
  for (const auto& c : saves) {
    platform.dialogs.clear();
    EXPECT_EQ(Call(F::SaveFile, c.data), c.answered ? Reply("\"\"") : "") << c.data;
    if (!c.answered) continue;
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].first, TFileDialogKind::Save);
    EXPECT_EQ(platform.dialogs[0].second.Title, u"Save file");
    EXPECT_EQ(platform.dialogs[0].second.OverwritePrompt, c.prompt) << c.data;
  }
}

TEST_F(BridgeTest, FullScreenChangesTheWindowAndNeverReplies) {
  // The border setting is read when fullscreen is left; here it is 3.
  ini.SetStrings({u"[App]", u"WindowBorder=3"});
  // Leaving fullscreen when not in it changes nothing.
  EXPECT_EQ(Call(F::ExitFullscreen, "{}"), "");
  EXPECT_TRUE(window.changes.empty());
  EXPECT_EQ(Call(F::EnterFullscreen, "{}"), "");
  // A second enter changes nothing, so only one border and one state change are logged.
  EXPECT_EQ(Call(F::EnterFullscreen, "{}"), "");
  EXPECT_EQ(window.changes, (std::vector<std::string>{"border 0", "maximized"}));
  EXPECT_EQ(Call(F::InFullscreen, "{}"), Reply("true"));
  EXPECT_EQ(Call(F::ExitFullscreen, "{}"), "");
  // Leaving restores the normal state first, then the configured border.
  EXPECT_EQ(window.changes, (std::vector<std::string>{"border 0", "maximized", "normal", "border 3"}));
  EXPECT_EQ(Call(F::InFullscreen, "{}"), Reply("false"));
  // A border value outside the numbering falls back to sizeable.
  ini.SetStrings({u"[App]", u"WindowBorder=17"});
  // After 17 is read, the border falls back to 2 when fullscreen is left.
  Call(F::EnterFullscreen, "{}");
  Call(F::ExitFullscreen, "{}");
  EXPECT_EQ(window.changes.back(), "border 2");
}

TEST_F(BridgeTest, FullScreenIsRefusedInDesignMode) {
  module.SetExeZip(nullptr);
  EXPECT_EQ(Call(F::EnterFullscreen, "{}"), "");
  EXPECT_EQ(Call(F::ExitFullscreen, "{}"), "");
  // In design mode each request shows a message through the platform instead of replying.
  EXPECT_EQ(platform.messages, (std::vector<ustring>{u"Calls to vtl.app.enterFullscreen() works only at runtime.",
                                                     u"Calls to vtl.app.exitFullscreen() works only at runtime."}));
  EXPECT_TRUE(window.changes.empty());
  // Refused requests leave the fullscreen flag unset.
  EXPECT_FALSE(module.InFullscreen());
}

}  // namespace
}  // namespace vantrel
