// The native services beyond the first sixteen commands, through the bridge
// as a page calls them: the Allow rule, the FileScope rule, and each group
// against an in-memory system.
#include <gtest/gtest.h>
#include <set>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "shared/base/json_limits.h"
#include "shared/base/json_quote.h"
#include "shared/bridge/bridge_files.h"
#include "shared/bridge/key_value_store.h"
#include "shared/bridge/native_services.h"
#include "shared/bridge/second_launch.h"
#include "tests/unit/bridge_fixture.h"

namespace vantrel {
namespace {

using test::F;

// The folder handed to the services as the application's data folder. GetAppDataDir returns it,
// and the store keeps store.json inside it.
constexpr char16_t kAppData[] = u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\";

// Runs calls through the bridge as a page would, with the in-memory system behind the services. A
// test may call Configure again to replace the [App] keys before its next call.
class NativeServicesTest : public test::BridgeFixture {
 protected:
  // vtl.ini's [App] keys beyond the identity, then the services set up as the program does.
  void Configure(std::vector<ustring> keys) {
    // The header is added here so callers pass bare keys.
    keys.insert(keys.begin(), u"[App]");
    ini.SetStrings(keys);
    // Handing the services over again after every change of keys makes the new Allow and FileScope
    // values apply to the next call.
    module.SetServices(&services, kAppData);
  }
  void SetUp() override {
    BridgeFixture::SetUp();
    // The default grants every group, so tests of single services need no set-up. Tests that check
    // refusals call Configure again.
    Configure({u"Allow=files.read, files.write, shell, window, clipboard, store"});
  }
  // The reply's result when the call succeeded, "rejected: <text>" when not.
  std::string Result(F function, const std::string& data = "{}") {
    const std::string reply = Call(function, data);
    rapidjson::Document parsed;
    // An empty or unparsable reply becomes the text "no reply" instead of a crash in the test.
    if (reply.empty() || parsed.Parse(reply.c_str()).HasParseError()) return "no reply";
    const auto& result = parsed["result"];
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    result.Accept(writer);
    // A success returns the result written back as compact JSON, so strings keep their quotes. A
    // refusal's text is returned unquoted after the prefix.
    if (parsed["success"].GetBool()) return buffer.GetString();
    return std::string("rejected: ") + (result.IsString() ? result.GetString() : buffer.GetString());
  }
  static bool Rejected(const std::string& result, const std::string& part) {
    // The prefix must be at the start and the expected text anywhere in the result.
    return result.rfind("rejected: ", 0) == 0 && result.find(part) != std::string::npos;
  }

  // The in-memory files, folders, links, locks and answers that the services work against. Tests
  // set and inspect them directly.
  test::FakeServices services;
};

// Every new group is off unless vtl.ini's Allow lists it; the refusal names
// the group. The first sixteen commands, dialogs and folder names need none.
TEST_F(NativeServicesTest, EachGroupNeedsItsNameInAllow) {
  services.files[u"C:\\Apps\\Demo\\a.txt"] = "text";
  const struct {
    F function;
    const char* data;
    const char* group;
  } calls[] = {
      {F::ReadTextFile, R"({"filePath":"a.txt"})", "files.read"},
      {F::ListDir, R"({"dirPath":"C:\\Apps"})", "files.read"},
      {F::CreateDir, R"({"dirPath":"out"})", "files.write"},
      {F::AppendTextFile, R"({"filePath":"b.txt","contents":"x"})", "files.write"},
      {F::ShellOpenExternal, R"({"url":"https://example.com/"})", "shell"},
      {F::WindowSetTitle, R"({"title":"T"})", "window"},
      {F::ClipboardWriteText, R"({"text":"t"})", "clipboard"},
      {F::StoreSet, R"({"key":"k","valueJson":"1"})", "store"},
  };
  // For each call, an empty Allow refuses it and the refusal quotes the group's name. Listing the
  // group with spaces around it, followed by another group after a comma, lets the call through.
  for (const auto& call : calls) {
    Configure({u"Allow="});
    EXPECT_TRUE(Rejected(Result(call.function, call.data), std::string("\"") + call.group + "\" in the Allow key"))
        << call.group;
    Configure({u"Allow= " + Utf8ToUtf16(AsciiLower(call.group)) + u" ,Clipboard"});
    EXPECT_EQ(Result(call.function, call.data).rfind("rejected", 0), std::string::npos) << call.group;
  }
  // With no Allow key at all, the older commands, folder names and dialogs still answer.
  Configure({});
  EXPECT_EQ(Result(F::Hello), "\"2021.10\"");
  EXPECT_EQ(Result(F::GetAppDataDir), "\"C:\\\\Users\\\\ana\\\\AppData\\\\Local\\\\com.example.notes\\\\\"");
  EXPECT_EQ(Result(F::MessageDialog, R"({"text":"Hi"})"), "\"ok\"");
}

// The groups name the calls by their page names: each must be a function of
// the bridge's table, or the call it meant would go unguarded.
TEST(PermissionGroups, NameOnlyFunctionsOfTheBridge) {
  std::set<std::string> pageNames;
// Collects every page name in the bridge's function table by expanding the table macro with a body
// that inserts its third field.
#define VANTREL_PAGE_NAME(name, number, page) pageNames.insert(page);
  VANTREL_BRIDGE_FUNCTIONS(VANTREL_PAGE_NAME)
#undef VANTREL_PAGE_NAME
  size_t guarded = 0;
  // Each grantable group must survive the trip from name back to group, and every page name it
  // guards must appear in the table. The count of guarded names proves the groups guard at least
  // one.
  for (const auto group : GrantableGroups()) {
    EXPECT_EQ(GroupNamed(Utf8ToUtf16(GroupName(group))), group);
    for (const std::string& page : PageNamesOf(group)) {
      EXPECT_EQ(pageNames.count(page), 1u) << page;
      ++guarded;
    }
  }
  EXPECT_GT(guarded, 0u);
}

TEST_F(NativeServicesTest, UnknownNamesInAllowAreReportedAndGrantNothing) {
  Configure({u"Allow=files, files.read,,shel"});
  // "files" alone and "shel" are reported. The empty item between the commas is neither reported
  // nor grants anything.
  EXPECT_EQ(module.ConfigProblems(),
            (std::vector<ustring>{u"unknown group in Allow: files", u"unknown group in Allow: shel"}));
  // A near miss such as shel does not grant shell, while the valid files.read in the same list
  // still works.
  EXPECT_TRUE(Rejected(Result(F::ShellOpenExternal, R"({"url":"https://example.com/"})"), "shell"));
  services.files[u"C:\\Apps\\Demo\\a.txt"] = "text";
  EXPECT_EQ(Result(F::ReadTextFile, R"({"filePath":"a.txt"})"), "\"text\"");
}

// With a FileScope, a path counts by where it really leads.
TEST_F(NativeServicesTest, FileScopeAdmitsOnlyPathsThatLeadInsideItsFolders) {
  // $APPDATA and $DOCUMENTS expand to the user's folders. The out folder inside MyApp is a link to
  // the Windows folder.
  Configure({u"Allow=files.read", u"FileScope=$APPDATA;$DOCUMENTS\\MyApp"});
  EXPECT_TRUE(module.ConfigProblems().empty());
  services.folders.push_back(u"C:\\Users\\ana\\Documents\\MyApp");
  services.links[u"C:\\Users\\ana\\Documents\\MyApp\\out"] = u"C:\\Windows";
  for (const ustring file :
       {u"C:\\Users\\ana\\Documents\\MyApp\\a.txt", u"C:\\Users\\ana\\Documents\\MyAppOther\\a.txt",
        u"C:\\Users\\ana\\Documents\\secret.txt", u"C:\\Windows\\win.ini",
        u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\s.txt", u"C:\\Apps\\Demo\\a.txt"})
    services.files[file] = "x";
  const struct {
    const char* path;
    bool allowed;
  } cases[] = {
      {R"(C:\\Users\\ana\\Documents\\MyApp\\a.txt)", true},
      {R"(c:/users/ANA/documents/myapp/a.txt)", true},
      {R"(\\\\?\\C:\\Users\\ana\\Documents\\MyApp\\a.txt)", true},
      {R"(C:\\Users\\ana\\AppData\\Local\\com.example.notes\\s.txt)", true},
      {R"(C:\\Users\\ana\\Documents\\MyAppOther\\a.txt)", false},      // a longer name, not below
      {R"(C:\\Users\\ana\\Documents\\MyApp\\..\\secret.txt)", false},  // ".." out of it
      {R"(C:\\Users\\ana\\Documents\\MyApp\\out\\win.ini)", false},    // a link out of it
      {R"(a.txt)", false},                                             // the app's folder is not in scope
      {R"(\\\\.\\C:\\Users\\ana\\Documents\\MyApp\\a.txt)", false},    // a device form
      {R"(C:\\Users\\ana\\Documents\\MyApp\\CON.txt)", false},         // a device name
      {R"(C:\\Users\\ana\\Documents\\MyApp\\a.txt:hidden)", false},    // a stream of the file
      {R"(C:\\Users\\ana\\Documents\\MyApp\\*.txt)", false},
  };
  for (const auto& c : cases) {
    const std::string result = Result(F::ReadTextFile, std::string(R"({"filePath":")") + c.path + "\"}");
    if (c.allowed) {
      EXPECT_EQ(result, "\"x\"") << c.path;
    } else {
      EXPECT_EQ(result.rfind("rejected: ", 0), 0u) << c.path << " -> " << result;
      // After every refusal, the file outside the scope must still be present.
      EXPECT_NE(services.files.count(u"C:\\Windows\\win.ini"), 0u);
    }
  }
}

// A folder swapped for a link out of the scope after the path was judged
// (another process racing the page) is caught where the file is used.
TEST_F(NativeServicesTest, FileScopeHoldsWhenAFolderTurnsIntoALinkBetweenTheCheckAndTheUse) {
  // linksAtUse turns the data folder into a link to the Windows folder only when the file is used,
  // after the path was already judged inside. Every call must be refused and must leave the
  // outside folder as it was.
  Configure({u"Allow=files.read, files.write", u"FileScope=$DOCUMENTS\\MyApp"});
  const ustring data = u"C:\\Users\\ana\\Documents\\MyApp\\data";
  const std::pair<F, std::string> calls[] = {
      {F::ReadTextFile, R"({"filePath":"C:\\Users\\ana\\Documents\\MyApp\\data\\win.ini"})"},
      {F::AppendTextFile, R"({"filePath":"C:\\Users\\ana\\Documents\\MyApp\\data\\win.ini","contents":"x"})"},
      {F::FileCopy,
       R"({"from":"C:\\Users\\ana\\Documents\\MyApp\\a.txt","to":"C:\\Users\\ana\\Documents\\MyApp\\data\\win.ini","overwrite":true})"},
      {F::FileMove,
       R"({"from":"C:\\Users\\ana\\Documents\\MyApp\\a.txt","to":"C:\\Users\\ana\\Documents\\MyApp\\data\\new.ini"})"},
      {F::ListDir, R"({"dirPath":"C:\\Users\\ana\\Documents\\MyApp\\data"})"},
      {F::Stat, R"({"filePath":"C:\\Users\\ana\\Documents\\MyApp\\data\\win.ini"})"},
      {F::CreateDir, R"({"dirPath":"C:\\Users\\ana\\Documents\\MyApp\\data\\made"})"},
  };
  for (const auto& [function, arguments] : calls) {
    // Files, folders and links are reset before each call, so one call's effects cannot reach the
    // next.
    services.files = {{u"C:\\Users\\ana\\Documents\\MyApp\\a.txt", "mine"},
                      {data + u"\\win.ini", "inside"},
                      {u"C:\\Windows\\win.ini", "secret"}};
    services.folders = {u"C:\\Users\\ana\\Documents\\MyApp", data, u"C:\\Windows"};
    services.links.clear();
    services.linksAtUse = std::map<ustring, ustring>{{data, u"C:\\Windows"}};
    const std::string result = Result(function, arguments);
    EXPECT_TRUE(Rejected(result, "Outside the FileScope")) << arguments << " -> " << result;
    EXPECT_EQ(services.files[u"C:\\Windows\\win.ini"], "secret") << arguments;
    EXPECT_EQ(services.files.count(u"C:\\Windows\\new.ini"), 0u) << arguments;
    EXPECT_EQ(std::count(services.folders.begin(), services.folders.end(), u"C:\\Windows\\made"), 0) << arguments;
  }
  // Turns the delayed link off again.
  services.linksAtUse.reset();
}

// The first sixteen commands keep their answers without a scope (see the
// bridge tests); with one, they are refused outside it like the rest.
TEST_F(NativeServicesTest, FileScopeAlsoHoldsTheFirstCommands) {
  // Only $TEMP is in scope. The first commands work on platform, the fixture's other in-memory
  // system, so its files and folders are what must survive.
  Configure({u"FileScope=$TEMP"});
  platform.files[u"C:\\Users\\ana\\Documents\\a.txt"] = "x";
  platform.folders = {u"C:\\Users\\ana\\Documents\\keep"};
  const std::string outside[] = {
      Result(F::FileExists, R"({"filePath":"C:\\Users\\ana\\Documents\\a.txt"})"),
      Result(F::FileDelete, R"({"filePath":"C:\\Users\\ana\\Documents\\a.txt"})"),
      Result(F::WriteTextFile, R"({"filePath":"C:\\Users\\ana\\Documents\\b.txt","contents":"x"})"),
      Result(F::DeleteDir, R"({"dirPath":"C:\\Users\\ana\\Documents\\keep"})"),
      Result(F::DirExists, R"({"dirPath":"C:\\Users\\ana\\Documents\\..\\AppData\\Local\\Temp\\..\\.."})"),
  };
  // The DirExists path climbs into Temp and back out with .., so it ends outside the scope even
  // though it passes through it.
  for (const std::string& result : outside) EXPECT_TRUE(Rejected(result, "Outside the FileScope")) << result;
  // Nothing outside was deleted or written: one file and one folder remain.
  EXPECT_EQ(platform.files.size(), 1u);
  EXPECT_EQ(platform.folders.size(), 1u);
  // Inside the scope the write succeeds, and the file lands in platform.
  EXPECT_EQ(Result(F::WriteTextFile, R"({"filePath":"C:\\Users\\ana\\AppData\\Local\\Temp\\n.txt","contents":"x"})"),
            "true");
  EXPECT_EQ(platform.files.count(u"C:\\Users\\ana\\AppData\\Local\\Temp\\n.txt"), 1u);
}

TEST_F(NativeServicesTest, UnknownOrRelativeScopeFoldersAreReportedAndAdmitNothing) {
  // Both entries are reported as problems. The scope then admits nothing, not even the
  // application's own folder.
  Configure({u"Allow=files.read", u"FileScope=$HOME;relative\\folder"});
  EXPECT_EQ(module.ConfigProblems().size(), 2u);
  services.files[u"C:\\Apps\\Demo\\a.txt"] = "x";
  EXPECT_TRUE(Rejected(Result(F::ReadTextFile, R"({"filePath":"a.txt"})"), "FileScope"));
}

TEST_F(NativeServicesTest, ReadTextFileReadsUtf8AndUtf16AndRefusesOtherBytes) {
  const struct {
    std::string bytes;
    const char* result;
  } cases[] = {
      {"caf\xC3\xA9\r\nline", "\"café\\r\\nline\""},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "\"café\""},
      {std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0",
                   10),
       "\"café\""},
      {std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10), "\"café\""},
      {"", "\"\""},
      {"caf\xE9", nullptr},       // Latin-1
      {"\xC0\xAF", nullptr},      // an overlong form
      {"\xED\xA0\x80", nullptr},  // a surrogate in UTF-8
      {std::string("\xFF\xFE"
                   "c",
                   3),
       nullptr},  // half a UTF-16 unit
  };
  // Accepted: UTF-8 with or without its mark, and UTF-16 in either byte order. Refused as not
  // text: Latin-1 bytes, an overlong form, an encoded surrogate and an odd UTF-16 length. An empty
  // file reads as empty text.
  for (const auto& c : cases) {
    // The relative name t.txt resolves against the program's folder, C:\Apps\Demo.
    services.files[u"C:\\Apps\\Demo\\t.txt"] = c.bytes;
    const std::string result = Result(F::ReadTextFile, R"({"filePath":"t.txt"})");
    if (c.result) {
      EXPECT_EQ(result, c.result);
    } else {
      EXPECT_TRUE(Rejected(result, "Not a text file")) << result;
    }
  }
  // A missing file's refusal names the path. A call without filePath gets its own message.
  EXPECT_TRUE(Rejected(Result(F::ReadTextFile, R"({"filePath":"missing.txt"})"), "missing.txt"));
  EXPECT_TRUE(Rejected(Result(F::ReadTextFile, "{}"), "Missing filePath"));
}

TEST_F(NativeServicesTest, FilesAreAppendedCopiedMovedAndDescribed) {
  EXPECT_EQ(Result(F::AppendTextFile, R"({"filePath":"log.txt","contents":"one\n"})"), "true");
  EXPECT_EQ(Result(F::AppendTextFile, R"({"filePath":"log.txt","contents":"two\n"})"), "true");
  // The two appends leave both lines, in order.
  EXPECT_EQ(services.files[u"C:\\Apps\\Demo\\log.txt"], "one\ntwo\n");
  EXPECT_EQ(Result(F::FileCopy, R"({"from":"log.txt","to":"copy.txt"})"), "true");
  // Copying onto an existing file is refused unless overwrite is true.
  EXPECT_TRUE(Rejected(Result(F::FileCopy, R"({"from":"log.txt","to":"copy.txt"})"), "exists"));
  EXPECT_EQ(Result(F::FileCopy, R"({"from":"log.txt","to":"copy.txt","overwrite":true})"), "true");
  EXPECT_EQ(Result(F::FileMove, R"({"from":"copy.txt","to":"moved.txt"})"), "true");
  EXPECT_EQ(services.files.count(u"C:\\Apps\\Demo\\copy.txt"), 0u);
  EXPECT_EQ(services.files[u"C:\\Apps\\Demo\\moved.txt"], "one\ntwo\n");
  EXPECT_TRUE(Rejected(Result(F::FileMove, R"({"from":"gone.txt","to":"x.txt"})"), "File not found"));
  // A folder given as the source of a copy is refused.
  EXPECT_TRUE(Rejected(Result(F::FileCopy, R"({"from":"C:\\Apps","to":"x"})"), "not folders"));

  // size is the byte count, which is 8 for one\ntwo\n. A folder reports 0, and a missing path
  // answers exists false instead of a refusal.
  EXPECT_EQ(Result(F::Stat, R"({"filePath":"moved.txt"})"),
            R"({"exists":true,"kind":"file","size":8,"modified":1700000000000})");
  EXPECT_EQ(Result(F::Stat, R"({"filePath":"C:\\Apps"})"),
            R"({"exists":true,"kind":"folder","size":0,"modified":1700000000000})");
  EXPECT_EQ(Result(F::Stat, R"({"filePath":"nothing.txt"})"), R"({"exists":false})");

  // With the disk full, the append is refused and the file keeps its earlier content, with no
  // partial write.
  services.diskFull = true;
  EXPECT_TRUE(Rejected(Result(F::AppendTextFile, R"({"filePath":"log.txt","contents":"three"})"), "not enough space"));
  EXPECT_EQ(services.files[u"C:\\Apps\\Demo\\log.txt"], "one\ntwo\n");
}

TEST_F(NativeServicesTest, FoldersAreListedAndMadeWithTheirParents) {
  // Missing parents are made along the way, and making the same folder again still succeeds.
  EXPECT_EQ(Result(F::CreateDir, R"({"dirPath":"data/2026/12"})"), "true");
  EXPECT_EQ(Result(F::CreateDir, R"({"dirPath":"data/2026/12"})"), "true");  // already there: fine
  services.files[u"C:\\Apps\\Demo\\data\\b.txt"] = "bb";
  services.files[u"C:\\Apps\\Demo\\data\\a.txt"] = "a";
  // Entries come in name order, folders included, each with its kind and size.
  EXPECT_EQ(Result(F::ListDir, R"({"dirPath":"data"})"),
            R"([{"name":"2026","kind":"folder","size":0},{"name":"a.txt","kind":"file","size":1},)"
            R"({"name":"b.txt","kind":"file","size":2}])");
  EXPECT_EQ(Result(F::ListDir, R"({"dirPath":"data/2026/12"})"), "[]");
  EXPECT_TRUE(Rejected(Result(F::ListDir, R"({"dirPath":"nowhere"})"), "Folder not found"));
  EXPECT_TRUE(Rejected(Result(F::ListDir, R"({"dirPath":"data/a.txt"})"), "Folder not found"));
  // A file cannot be listed as a folder, and a folder cannot be made where a file of that name
  // exists.
  EXPECT_TRUE(Rejected(Result(F::CreateDir, R"({"dirPath":"data/a.txt"})"), "A file of that name"));
}

TEST_F(NativeServicesTest, TheStoreKeepsJsonValuesUnderItsLock) {
  // A key never set reads as null, and an empty store has no keys.
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"theme"})"), "null");
  EXPECT_EQ(Result(F::StoreKeys), "[]");
  const struct {
    const char* set;
    const char* got;  // the same value, as JSON writes it
  } values[] = {{R"("dark")", R"("dark")"},
                {"42", "42"},
                {"-1.5e3", "-1500.0"},
                {"true", "true"},
                {"null", "null"},
                {R"({ "a": [1, {"b": "c"}] })", R"({"a":[1,{"b":"c"}]})"},
                {"[]", "[]"}};
  // Each value is sent as JSON text inside a string and read back rewritten: spaces are dropped
  // and -1.5e3 comes back as -1500.0.
  for (const auto& value : values) {
    EXPECT_EQ(Result(F::StoreSet, std::string(R"({"key":"k","valueJson":)") + JsonQuoteUtf8(value.set) + "}"), "true");
    EXPECT_EQ(Result(F::StoreGet, R"({"key":"k"})"), value.got);
  }
  EXPECT_EQ(Result(F::StoreSet, R"({"key":"theme","valueJson":"\"light\""})"), "true");
  EXPECT_EQ(Result(F::StoreKeys), R"(["k","theme"])");
  EXPECT_EQ(Result(F::StoreDelete, R"({"key":"k"})"), "true");
  // Deleting answers whether the key was there, so the second delete gives false.
  EXPECT_EQ(Result(F::StoreDelete, R"({"key":"k"})"), "false");
  EXPECT_EQ(Result(F::StoreKeys), R"(["theme"])");
  EXPECT_TRUE(Rejected(Result(F::StoreSet, R"({"key":"","valueJson":"1"})"), "empty"));
  EXPECT_TRUE(Rejected(Result(F::StoreSet, R"({"key":"k","valueJson":"{not json"})"), "not JSON"));
  // Every operation held the application's lock.
  ASSERT_FALSE(services.locks.empty());
  // Every recorded lock equals the first one, so all operations took the same lock.
  EXPECT_EQ(std::count(services.locks.begin(), services.locks.end(), services.locks[0]),
            static_cast<long>(services.locks.size()));

  // A failed write leaves the store as it was.
  const std::string before = services.files[u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\store.json"];
  services.diskFull = true;
  EXPECT_TRUE(Rejected(Result(F::StoreSet, R"({"key":"theme","valueJson":"1"})"), "not enough space"));
  services.diskFull = false;
  EXPECT_EQ(services.files[u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\store.json"], before);
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"theme"})"), R"("light")");
}

// A value nested past the limit is refused with an answer (reading or
// writing it would recurse that deep); a lone surrogate is kept as U+FFFD.
TEST_F(NativeServicesTest, TheStoreRefusesValuesNestedPastTheLimitAndMendsLoneSurrogates) {
  const auto set = [&](const std::string& valueJson) {
    return Result(F::StoreSet, R"({"key":"k","valueJson":)" + JsonQuoteUtf8(valueJson) + "}");
  };
  // A depth of 1000 is at kMaxJsonDepth and is stored. The deeper values are refused and leave
  // that one in place, which reads back as 2000 brackets.
  for (const size_t depth : {1000u, 1001u, 100000u}) {
    const std::string value = std::string(depth, '[') + std::string(depth, ']');
    if (depth <= kMaxJsonDepth) {
      EXPECT_EQ(set(value), "true") << depth;
    } else {
      EXPECT_TRUE(Rejected(set(value), "nested deeper than 1000 levels")) << depth;
    }
  }
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"k"})").size(), 2000u) << "the last value the store took";
  // A lone high surrogate and a lone low surrogate each become U+FFFD, while a proper pair stays
  // one character, written back as UTF-8.
  EXPECT_EQ(set(R"(["a\ud800b", "\udc00", "\ud83d\ude00"])"), "true");
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"k"})"),
            "[\"a\xEF\xBF\xBD"
            "b\",\"\xEF\xBF\xBD\",\"\xF0\x9F\x98\x80\"]");
}

TEST_F(NativeServicesTest, ADamagedStoreIsKeptAsideAndTheStoreGoesOn) {
  services.folders.push_back(u"C:\\Users\\ana\\AppData\\Local\\com.example.notes");
  // The store file holds cut-off JSON. Reading treats the store as empty and moves the bytes
  // aside, exactly once, to a file whose name contains store.damaged-.
  services.files[u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\store.json"] = "{\"a\":";
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"a"})"), "null");
  int aside = 0;
  for (const auto& [path, bytes] : services.files)
    if (path.find(u"store.damaged-") != ustring::npos && bytes == "{\"a\":") ++aside;
  EXPECT_EQ(aside, 1);
  // After that the store works again, starting from empty.
  EXPECT_EQ(Result(F::StoreSet, R"({"key":"a","valueJson":"1"})"), "true");
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"a"})"), "1");
  // A store file nested past the limit (written by hand) is damaged too.
  services.files[u"C:\\Users\\ana\\AppData\\Local\\com.example.notes\\store.json"] =
      "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  // The hand-written deep file also reads as an empty store instead of failing.
  EXPECT_EQ(Result(F::StoreGet, R"({"key":"a"})"), "null");
}

TEST_F(NativeServicesTest, TheWindowIsReadAndSet) {
  // The title keeps its non-ASCII dash.
  EXPECT_EQ(Result(F::WindowSetTitle, R"({"title":"Notes — draft"})"), "true");
  EXPECT_EQ(Result(F::WindowGetTitle), "\"Notes — draft\"");
  // A height given as the string "700" is accepted. The left and top come from the window's
  // existing position.
  EXPECT_EQ(Result(F::WindowSetBounds, R"({"width":1024,"height":"700"})"), "true");
  EXPECT_EQ(Result(F::WindowGetBounds),
            R"({"left":100,"top":50,"width":1024,"height":700,"state":"normal","alwaysOnTop":false,"visible":true})");
  // A fractional width and a zero height are refused, each with its own message.
  EXPECT_TRUE(Rejected(Result(F::WindowSetBounds, R"({"width":10.5})"), "whole number"));
  EXPECT_TRUE(Rejected(Result(F::WindowSetBounds, R"({"height":0})"), "above 0"));
  EXPECT_EQ(Result(F::WindowMaximize), "true");
  EXPECT_EQ(Result(F::WindowMinimize), "true");
  EXPECT_EQ(Result(F::WindowRestore), "true");
  // Each state change reaches the window in call order.
  EXPECT_EQ(window.changes, (std::vector<std::string>{"maximized", "minimized", "normal"}));
  EXPECT_EQ(Result(F::WindowSetAlwaysOnTop, R"({"onTop":true})"), "true");
  EXPECT_TRUE(window.onTop);
}

TEST_F(NativeServicesTest, TheShellOpensWebAndMailAddressesAndDocumentsOnly) {
  const struct {
    const char* url;
    bool opened;
  } urls[] = {
      {"https://example.com/a?b=c", true},
      {"HTTP://example.com", true},
      {"mailto:ana@example.com", true},
      {"javascript:alert(1)", false},
      {"file:///C:/Windows/win.ini", false},
      {"https://", false},
      {"http:///etc", false},
      {"https://example.com/a b", false},
      {"ms-settings:privacy", false},
      {"\\\\server\\share\\x.exe", false},
  };
  // Opened: http and https in any letter case, and mailto. Refused: an empty host, a space in the
  // address, script, file, other schemes and a network path. So three addresses reach
  // services.opened.
  for (const auto& c : urls) {
    const std::string result = Result(F::ShellOpenExternal, std::string(R"({"url":)") + JsonQuoteUtf8(c.url) + "}");
    EXPECT_EQ(result == "true", c.opened) << c.url << " -> " << result;
  }
  EXPECT_EQ(services.opened.size(), 3u);

  // Names whose extensions run programs or scripts, including one with trailing dots and spaces,
  // must be refused even though the files exist.
  const char* programs[] = {"setup.exe", "run.BAT", "x.cmd. .",    "a.lnk", "b.ps1", "tool.py", "tool.pyw", "app.pyz",
                            "run.sh",    "x.pl",    "x.rb",        "x.ahk", "x.au3", "x.tcl",   "x.jnlp",   "add.xll",
                            "kb.msu",    "t.theme", "t.themepack", "r.rdp", "s.wsb", "p.ppkg"};
  services.files[u"C:\\Apps\\Demo\\report.pdf"] = "x";
  for (const char* program : programs) services.files[u"C:\\Apps\\Demo\\" + Utf8ToUtf16(program)] = "x";
  EXPECT_EQ(Result(F::ShellOpenPath, R"({"filePath":"report.pdf"})"), "true");
  for (const char* program : programs)
    EXPECT_TRUE(Rejected(Result(F::ShellOpenPath, std::string(R"({"filePath":")") + program + "\"}"), "Programs"))
        << program;
  // A missing document is refused, and no refused name was opened after report.pdf.
  EXPECT_TRUE(Rejected(Result(F::ShellOpenPath, R"({"filePath":"none.pdf"})"), "File not found"));
  EXPECT_EQ(services.opened.back(), u"C:\\Apps\\Demo\\report.pdf") << "nothing after the document";
  // Showing a program in its folder is allowed even though opening it is not.
  EXPECT_EQ(Result(F::ShellShowInFolder, R"({"filePath":"setup.exe"})"), "true");
  // Folders, whatever their names, are shown, never opened by name.
  services.folders = {u"C:\\Apps\\Demo\\x.exe", u"C:\\Apps\\Demo\\y.lnk"};
  // Folders named like programs go to services.shown, and opened stays unchanged.
  EXPECT_EQ(Result(F::ShellOpenPath, R"({"filePath":"x.exe"})"), "true");
  EXPECT_EQ(Result(F::ShellOpenPath, R"({"filePath":"y.lnk"})"), "true");
  EXPECT_EQ(services.shown,
            (std::vector<ustring>{u"C:\\Apps\\Demo\\setup.exe", u"C:\\Apps\\Demo\\x.exe", u"C:\\Apps\\Demo\\y.lnk"}));
  EXPECT_EQ(services.opened.back(), u"C:\\Apps\\Demo\\report.pdf");

  // The clipboard keeps non-ASCII text as it was written.
  EXPECT_EQ(Result(F::ClipboardWriteText, R"({"text":"copied ✓"})"), "true");
  EXPECT_EQ(Result(F::ClipboardReadText), "\"copied ✓\"");
}

TEST_F(NativeServicesTest, DialogsPickSeveralFilesAFolderOrAnAnswer) {
  platform.multipleAnswer = {u"C:\\a.txt", u"C:\\b \"x\".txt"};
  // Quotes and backslashes in the chosen names are escaped in the JSON array. An empty selection
  // gives [].
  EXPECT_EQ(Result(F::OpenFile, R"({"multiple":true,"title":"Pick"})"), R"(["C:\\a.txt","C:\\b \"x\".txt"])");
  platform.multipleAnswer.clear();
  EXPECT_EQ(Result(F::OpenFile, R"({"multiple":true})"), "[]");
  platform.dialogAnswer = u"D:\\photos";
  EXPECT_EQ(Result(F::SelectFolder, R"({"title":"Where?"})"), R"("D:\\photos")");
  platform.dialogAnswer.reset();
  // No answer from the folder dialog gives an empty string, not a refusal.
  EXPECT_EQ(Result(F::SelectFolder), "\"\"");
  platform.boxAnswer = false;
  // A declined confirmation answers cancel, and the box was shown with its text.
  EXPECT_EQ(Result(F::ConfirmDialog, R"({"text":"Delete?"})"), "\"cancel\"");
  EXPECT_EQ(platform.messages.back(), u"confirm: Delete?");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// File bytes go through one-time addresses the program answers itself.
class FileTransfersTest : public ::testing::Test {
 protected:
  // Builds a request from a page at the given origin. A non-empty body becomes a byte source, and
  // otherwise Body stays null.
  TServiceRequest Request(const ustring& uri, const ustring& method = u"GET",
                          const ustring& origin = u"https://app.localhost", std::string body = {}) {
    TServiceRequest request{uri, method, origin, nullptr};
    if (!body.empty()) request.Body = std::make_shared<TMemoryByteSource>(std::move(body));
    return request;
  }
  static std::string BodyOf(const std::optional<TResourceAnswer>& answer) {
    // Empty when there is no answer or no body.
    return answer && answer->Body ? ReadAll(*answer->Body) : std::string();
  }
  static ustring HeaderOf(const TResourceAnswer& answer, const ustring& name) {
    for (const auto& [key, value] : answer.ExtraHeaders)
      if (key == name) return value;
    return {};
  }

  test::FakeServices services;
  // The test's clock. The lambda below returns now, so a test moves time forward by changing it.
  TFileTransfers::Clock::time_point now{};
  // Built with an empty scope argument, unlike scoped below. Time comes from now.
  TFileTransfers transfers{services, {}, [this] { return now; }};
  TAppOrigins origins{true, u"https://portal.example.com"};
};

TEST_F(FileTransfersTest, AReadAddressGivesTheFileOnceToTheAppsPages) {
  services.files[u"C:\\data\\a.bin"] = std::string("\0\1\2", 3);
  const ustring url = transfers.GrantRead(u"C:\\data\\a.bin");
  // The address starts with kTransferAddress and adds 32 characters of token. Each grant makes a
  // new address, even for the same file.
  ASSERT_EQ(url.rfind(kTransferAddress, 0), 0u);
  EXPECT_EQ(url.size(), ustring(kTransferAddress).size() + 32) << "a 128-bit token";
  EXPECT_NE(transfers.GrantRead(u"C:\\data\\a.bin"), url);

  // A page of another origin learns nothing and does not use it up.
  EXPECT_EQ(transfers.Answer(Request(url, u"GET", u"https://evil.example"), origins)->StatusCode, 403);
  // A preflight does not use it up either.
  const auto preflight = transfers.Answer(Request(url, u"OPTIONS", u"https://app.localhost"), origins);
  EXPECT_EQ(preflight->StatusCode, 204);
  EXPECT_EQ(HeaderOf(*preflight, u"Access-Control-Allow-Origin"), u"https://app.localhost");

  // The app's origin gets the bytes unchanged, with that origin echoed in the CORS header and
  // caching forbidden.
  const auto answer = transfers.Answer(Request(url, u"GET", u"https://app.localhost"), origins);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->StatusCode, 200);
  EXPECT_EQ(BodyOf(answer), std::string("\0\1\2", 3));
  EXPECT_EQ(HeaderOf(*answer, u"Access-Control-Allow-Origin"), u"https://app.localhost");
  EXPECT_EQ(HeaderOf(*answer, u"Cache-Control"), u"no-store");
  EXPECT_EQ(transfers.Answer(Request(url), origins)->StatusCode, 404) << "once only";
}

TEST_F(FileTransfersTest, AddressesExpireAndOtherAddressesAreNotTheirs) {
  services.files[u"C:\\data\\a.bin"] = "x";
  const ustring url = transfers.GrantRead(u"C:\\data\\a.bin");
  // At exactly kLifetime after the grant, the address has expired.
  now += TFileTransfers::kLifetime;
  EXPECT_EQ(transfers.Answer(Request(url), origins)->StatusCode, 404);
  // An unknown token or another path on the transfer host gets 404. Other hosts, even one that
  // only starts with the same text, get no answer at all.
  EXPECT_EQ(transfers.Answer(Request(u"https://vtl.localhost/file/0123"), origins)->StatusCode, 404);
  EXPECT_EQ(transfers.Answer(Request(u"https://vtl.localhost/other"), origins)->StatusCode, 404);
  EXPECT_FALSE(transfers.Answer(Request(u"https://app.localhost/file/x"), origins));
  EXPECT_FALSE(transfers.Answer(Request(u"https://vtl.localhost.evil.com/file/x"), origins));
}

TEST_F(FileTransfersTest, AWriteAddressReplacesTheFileWithTheBodyOrKeepsItWhole) {
  services.files[u"C:\\data\\b.bin"] = "old";
  const ustring url = transfers.GrantWrite(u"C:\\data\\b.bin");
  // A GET on a write address is refused with 405 and changes nothing. The write below uses a fresh
  // grant.
  EXPECT_EQ(transfers.Answer(Request(url, u"GET"), origins)->StatusCode, 405);
  EXPECT_EQ(services.files[u"C:\\data\\b.bin"], "old");

  const ustring second = transfers.GrantWrite(u"C:\\data\\b.bin");
  const auto written =
      transfers.Answer(Request(second, u"POST", u"https://app.localhost", std::string("new\0bytes", 9)), origins);
  // The body's bytes, including the zero byte, replace the file.
  EXPECT_EQ(written->StatusCode, 200);
  EXPECT_EQ(services.files[u"C:\\data\\b.bin"], std::string("new\0bytes", 9));

  services.diskFull = true;
  // PUT also writes. With the disk full, the answer is 500 and names the cause, and the file keeps
  // its previous content.
  const auto failed = transfers.Answer(
      Request(transfers.GrantWrite(u"C:\\data\\b.bin"), u"PUT", u"https://app.localhost", "more"), origins);
  EXPECT_EQ(failed->StatusCode, 500);
  EXPECT_NE(BodyOf(failed).find("not enough space"), std::string::npos);
  EXPECT_EQ(services.files[u"C:\\data\\b.bin"], std::string("new\0bytes", 9));
}

// "null" is the Origin of file:/// pages, and also of sandboxed frames and
// opaque documents of any page: it counts only for an app at file:///.
TEST_F(FileTransfersTest, AnOpaqueOriginIsTheAppsOnlyWhenItsPagesAreAtFileAddresses) {
  services.files[u"C:\\data\\a.bin"] = "x";
  const struct {
    bool secureOrigin;
    const char16_t* origin;
    int status;
  } cases[] = {
      {false, u"null", 200},
      {true, u"null", 403},
      {true, u"https://app.localhost", 200},
      {false, u"https://app.localhost", 403},
  };
  // Each case takes a fresh grant, because a successful GET uses its address up.
  for (const auto& c : cases) {
    const TAppOrigins at(c.secureOrigin, u"");
    const auto answer = transfers.Answer(Request(transfers.GrantRead(u"C:\\data\\a.bin"), u"GET", c.origin), at);
    EXPECT_EQ(answer->StatusCode, c.status) << Utf16ToUtf8(c.origin) << " secure " << c.secureOrigin;
  }
}

// The scope is judged where a transfer's file really is when the address
// is used, not only when it was handed out.
TEST_F(FileTransfersTest, AnAddressUsedAfterItsFolderTurnedIntoALinkOutOfTheScopeIsRefused) {
  services.files[u"C:\\data\\a.bin"] = "inside";
  services.files[u"C:\\secret\\a.bin"] = "secret";
  // The scope admits only paths under C:\data\. The link added after both grants redirects data to
  // secret.
  TFileTransfers scoped(
      services, [](const ustring& path) { return path.rfind(u"C:\\data\\", 0) == 0; }, [this] { return now; });
  const ustring read = scoped.GrantRead(u"C:\\data\\a.bin");
  const ustring write = scoped.GrantWrite(u"C:\\data\\a.bin");
  services.links[u"C:\\data"] = u"C:\\secret";
  const auto answer = scoped.Answer(Request(read, u"GET", u"https://app.localhost"), origins);
  // The read and the write both answer 500, and the read's body names the FileScope. The secret
  // file stays unchanged.
  EXPECT_EQ(answer->StatusCode, 500);
  EXPECT_NE(BodyOf(answer).find("FileScope"), std::string::npos) << BodyOf(answer);
  EXPECT_EQ(scoped.Answer(Request(write, u"POST", u"https://app.localhost", "x"), origins)->StatusCode, 500);
  EXPECT_EQ(services.files[u"C:\\secret\\a.bin"], "secret");
}

TEST_F(NativeServicesTest, ReadFileAndWriteFileHandOutAddressesUnderTheirRules) {
  services.files[u"C:\\Apps\\Demo\\a.bin"] = "abc";
  // The answer carries a transfer address and the file's size in bytes.
  const std::string read = Result(F::ReadFile, R"({"filePath":"a.bin"})");
  EXPECT_EQ(read.rfind(R"({"url":"https://vtl.localhost/file/)", 0), 0u) << read;
  EXPECT_NE(read.find(R"("size":3})"), std::string::npos) << read;
  EXPECT_TRUE(Rejected(Result(F::ReadFile, R"({"filePath":"none.bin"})"), "File not found"));
  // A folder counts as no file here.
  EXPECT_TRUE(Rejected(Result(F::ReadFile, R"({"filePath":"C:\\Apps"})"), "File not found"));
  // WriteFile creates the missing out folder before it hands out the address.
  EXPECT_EQ(Result(F::WriteFile, R"({"filePath":"out/new.bin"})").rfind(R"({"url":")", 0), 0u);
  EXPECT_NE(std::find(services.folders.begin(), services.folders.end(), u"C:\\Apps\\Demo\\out"),
            services.folders.end());

  // WriteFile needs files.write. With a scope of $TEMP only, the app folder's a.bin is outside it.
  Configure({u"Allow=files.read"});
  EXPECT_TRUE(Rejected(Result(F::WriteFile, R"({"filePath":"x.bin"})"), "\"files.write\""));
  Configure({u"Allow=files.read,files.write", u"FileScope=$TEMP"});
  EXPECT_TRUE(Rejected(Result(F::ReadFile, R"({"filePath":"a.bin"})"), "FileScope"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// What a second launch hands over stays data of a bounded size.
TEST(SecondLaunch, TravelsAsBoundedDataOnly) {
  // The arguments include an empty one, spaces, quotes, markup and non-ASCII text, and all must
  // come back equal.
  const TLaunch launch{{u"report.pdf", u"", u"two words", u"\"; alert(1); //", u"</script>\u2028ünï"},
                       u"C:\\Users\\ana"};
  const auto bytes = EncodeLaunch(launch);
  ASSERT_TRUE(bytes);
  // The byte count is twice the number of UTF-16 units.
  const auto back = DecodeLaunch(bytes->data(), bytes->size() * 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, launch.args);
  EXPECT_EQ(back->cwd, launch.cwd);
  // In the event JSON each text is a JSON string with quotes and backslashes escaped. U+2028 and
  // non-ASCII letters stay as they are.
  EXPECT_EQ(SecondInstanceEventJson(*back),
            "{\"event\":\"secondInstance\",\"args\":[\"report.pdf\",\"\",\"two words\",\"\\\"; alert(1); //\","
            "\"</script>\u2028ünï\"],\"cwd\":\"C:\\\\Users\\\\ana\"}");

  const std::u16string unended = u"C:\\\0a";
  const std::u16string noFolder(1, u'\0');
  const struct {
    const void* data;
    size_t size;
  } refused[] = {
      {nullptr, 0},
      {bytes->data(), bytes->size() * 2 - 1},  // half a character
      {unended.data(), unended.size() * 2},    // the last text unended
      {noFolder.data(), noFolder.size() * 2},  // no folder
      {bytes->data(), kMaxLaunchBytes + 2},    // past the limit
  };
  // Refused: no data, an odd byte count, a last text without its ending zero, no folder after the
  // arguments, and a size past kMaxLaunchBytes.
  for (const auto& c : refused) EXPECT_FALSE(DecodeLaunch(c.data, c.size)) << c.size;
  // Encoding refuses a launch whose text would pass the limit.
  EXPECT_FALSE(EncodeLaunch({{ustring(kMaxLaunchBytes / 2, u'x')}, u"C:\\"}));
}

TEST_F(NativeServicesTest, TheProgramsArgumentsAndLaterLaunchesReachOnlyTheAppsPage) {
  // GetArgs returns the arguments given to the module, in their order.
  module.SetProgramArguments({u"a.txt", u"--x"});
  EXPECT_EQ(Result(F::GetArgs), R"(["a.txt","--x"])");
  const TLaunch launch{{u"b.txt"}, u"D:\\"};
  form.Browser().Navigate(u"file:///index.html");
  form.Browser().Settle();
  // Reading the replies here leaves only the event for the next read.
  Replies();
  EXPECT_TRUE(module.DeliverSecondLaunch(launch));
  EXPECT_EQ(Replies(), (std::vector<std::string>{R"({"event":"secondInstance","args":["b.txt"],"cwd":"D:\\"})"}));
  form.Browser().Navigate(u"https://remote.example/");
  form.Browser().Settle();
  Replies();
  // Once the page is at a remote address, the launch is not delivered and nothing is sent.
  EXPECT_FALSE(module.DeliverSecondLaunch(launch));
  EXPECT_TRUE(Replies().empty());
}

}  // namespace
}  // namespace vantrel
