// Link schemes and file types: which names may be registered, what
// registering writes for the user, and that taking it back removes exactly
// that and nothing another program owns.
#include <gtest/gtest.h>

#include <map>

#include "shared/base/errors.h"
#include "shared/config/associations.h"
#include "shared/config/shell_registration.h"

namespace vantrel {
namespace {

// LinkSchemeProblem returns an empty message for an accepted scheme and a reason otherwise.
// Accepted names here start with a letter and use letters, digits, '-', '.' and '+'. Refused are
// single letters, leading digits, spaces, underscores, non-ASCII letters, and browser or system
// schemes in any letter case.
TEST(Associations, SchemeRule) {
  const struct {
    const char16_t* scheme;
    bool accepted;
  } cases[] = {
      {u"myapp", true},
      {u"my-app.v2+x", true},
      {u"MyApp", true},
      {u"", false},
      {u"c", false},  // a drive letter
      {u"2app", false},
      {u"my app", false},
      {u"my_app", false},
      {u"myäpp", false},
      {u"http", false},
      {u"HTTPS", false},
      {u"file", false},
      {u"javascript", false},
      {u"about", false},
      {u"data", false},
      {u"blob", false},
      {u"view-source", false},
      {u"chrome-extension", false},
      {u"mailto", false},
      {u"ms-settings", false},
      {u"microsoft-edge", false},
      {u"search-ms", false},
      {u"shell", false},
  };
  for (const auto& c : cases) {
    // The scheme is printed on failure so the broken case is named in the output.
    EXPECT_EQ(LinkSchemeProblem(c.scheme).empty(), c.accepted) << Utf16ToUtf8(c.scheme);
  }
  // A 65-character scheme is refused, so there is an upper length limit that none of the cases
  // above reaches.
  EXPECT_FALSE(LinkSchemeProblem(ustring(65, u'a')).empty());
}

// FileTypeProblem takes a type with or without its leading dot and allows '-' and '_'. It refuses
// a bare dot, empty text, a second dot, spaces, '\\' or ':', and executable or script extensions
// in any letter case.
TEST(Associations, FileTypeRule) {
  const struct {
    const char16_t* type;
    bool accepted;
  } cases[] = {
      {u".note", true},    {u"note", true},   {u".my-doc_2", true}, {u".", false},       {u"", false},
      {u".tar.gz", false}, {u".a b", false},  {u".exe", false},     {u"EXE", false},     {u".bat", false},
      {u".cmd", false},    {u".ps1", false},  {u".lnk", false},     {u".msi", false},    {u".js", false},
      {u".vbs", false},    {u".hta", false},  {u".dll", false},     {u".scr", false},    {u".url", false},
      {u".reg", false},    {u".appx", false}, {u".note\\x", false}, {u".note:x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTypeProblem(c.type).empty(), c.accepted) << Utf16ToUtf8(c.type);
  }
}

// Each list is split on commas, trimmed and lower-cased, and empty items are skipped; a trailing
// ':' after a scheme is dropped. File types get their missing dot, and repeats are dropped without
// a problem, keeping first order. Only refused items reach problems, which is why there are
// exactly two.
TEST(Associations, KeysAreReadAsAListInAnyLetterCase) {
  std::vector<std::string> problems;
  const TAssociations read =
      ParseAssociations(u" MyApp: , myapp ,, other-app , http", u"Note, .NOTE ,.exe , .draw", &problems);
  EXPECT_EQ(read.linkSchemes, (std::vector<ustring>{u"myapp", u"other-app"}));
  EXPECT_EQ(read.fileTypes, (std::vector<ustring>{u".note", u".draw"}));
  ASSERT_EQ(problems.size(), 2u);
  // rfind(prefix, 0) == 0 is a starts-with check, so only the field and the item are fixed and the
  // reason text after them may change.
  EXPECT_EQ(problems[0].rfind("LinkSchemes: \"http\": ", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("FileTypes: \".exe\": ", 0), 0u) << problems[1];
  // A null problems pointer is accepted, and empty or comma-only lists give no associations at
  // all.
  EXPECT_TRUE(ParseAssociations(u"", u" , ", nullptr).empty());
}

// The ProgId is "Vantrel.", the app id and the file type with its dot. Each character of the app
// id that is not a letter, digit or '.' becomes one '_': the two spaces and two brackets of "My
// Notes (beta)" give four underscores.
TEST(Associations, ProgIdsAreSafeNames) {
  EXPECT_EQ(FileTypeProgId(u"com.example.notes", u".note"), u"Vantrel.com.example.notes.note");
  EXPECT_EQ(FileTypeProgId(u"My Notes (beta)", u".note"), u"Vantrel.My_Notes__beta_.note");
}

// The registry below HKEY_CURRENT_USER\Software\Classes in memory; key names
// compared in any letter case, as Windows does.
class MemoryClasses : public IUserClasses {
 public:
  using Values = std::map<ustring, ustring>;
  // A full key path such as "notes\\shell\\open\\command" maps to that key's named values; the
  // empty name holds the key's default value.
  std::map<ustring, Values> keys;  // lower-case key path -> values
  // Counts NotifyAssociationsChanged calls so a test can check that one registration announces one
  // change.
  int notified = 0;

  // Only ASCII A to Z is folded, which covers every key name these tests use.
  static ustring Lower(ustring text) {
    for (char16_t& c : text)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
  }
  // Key paths match in any letter case, but value names must match exactly.
  std::optional<ustring> ReadString(const ustring& key, const ustring& name) const override {
    const auto k = keys.find(Lower(key));
    if (k == keys.end()) return std::nullopt;
    const auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
  }
  // Writing a value creates its key and every ancestor, so DeleteKeyIfEmpty later finds those
  // parents as keys with no values.
  void WriteString(const ustring& key, const ustring& name, const ustring& data) override {
    ustring path = Lower(key);
    keys[path][name] = data;
    // Each pass cuts the last path segment; the loop ends once no backslash is left, after the
    // top-level key has been made.
    for (size_t slash = path.rfind(u'\\'); slash != ustring::npos; slash = path.rfind(u'\\')) {
      path.resize(slash);
      keys[path];  // parents exist
    }
  }
  void DeleteValue(const ustring& key, const ustring& name) override {
    const auto k = keys.find(Lower(key));
    if (k != keys.end()) k->second.erase(name);
  }
  // Removes the key and every key whose path starts with it plus a backslash; the separator keeps
  // "note" from also matching "notes".
  void DeleteTree(const ustring& key) override {
    const ustring path = Lower(key);
    for (auto k = keys.begin(); k != keys.end();) {
      // erase returns the following iterator, so the loop never steps from an erased element.
      k = k->first == path || k->first.rfind(path + u"\\", 0) == 0 ? keys.erase(k) : std::next(k);
    }
  }
  // A key goes only if it exists, holds no values and has no subkey; otherwise nothing changes.
  void DeleteKeyIfEmpty(const ustring& key) override {
    const ustring path = Lower(key);
    const auto k = keys.find(path);
    if (k == keys.end() || !k->second.empty()) return;
    for (const auto& other : keys)
      if (other.first.rfind(path + u"\\", 0) == 0) return;
    keys.erase(k);
  }
  void NotifyAssociationsChanged() override { ++notified; }
};

// One app that claims the "notes" scheme and the ".note" file type.
TShellApp NotesApp() {
  TShellApp app;
  app.appId = u"com.example.notes";
  app.appName = u"Notes";
  app.programPath = u"C:\\Users\\u\\AppData\\Local\\Programs\\Notes\\Notes.exe";
  app.associations = ParseAssociations(u"notes", u".note", nullptr);
  return app;
}

TEST(ShellRegistration, WritesTheSchemeAndTheFileTypeForTheUser) {
  MemoryClasses classes;
  RegisterAssociations(classes, NotesApp());
  // The program path and "%1" are each quoted, so spaces in either stay inside one argument.
  const ustring command = u"\"C:\\Users\\u\\AppData\\Local\\Programs\\Notes\\Notes.exe\" \"%1\"";
  EXPECT_EQ(classes.ReadString(u"notes", u""), u"URL:Notes");
  // An empty "URL Protocol" value is what makes Windows treat the key as a link scheme.
  EXPECT_EQ(classes.ReadString(u"notes", u"URL Protocol"), u"");
  EXPECT_EQ(classes.ReadString(u"notes\\shell\\open\\command", u""), command);
  EXPECT_EQ(classes.ReadString(u".note", u""), u"Vantrel.com.example.notes.note");
  EXPECT_EQ(classes.ReadString(u".note\\OpenWithProgids", u"Vantrel.com.example.notes.note"), u"");
  EXPECT_EQ(classes.ReadString(u"Vantrel.com.example.notes.note\\shell\\open\\command", u""), command);
  // The display name is the app name followed by the extension in capitals without its dot.
  EXPECT_EQ(classes.ReadString(u"Vantrel.com.example.notes.note", u""), u"Notes NOTE file");
  EXPECT_EQ(classes.notified, 1);

  // Registering again (a moved program, an update) is the same as once.
  auto moved = NotesApp();
  moved.programPath = u"D:\\Notes.exe";
  // Registering over the app's own keys is allowed and overwrites the command with the new path.
  RegisterAssociations(classes, moved);
  EXPECT_EQ(classes.ReadString(u"notes\\shell\\open\\command", u""), u"\"D:\\Notes.exe\" \"%1\"");

  UnregisterAssociations(classes, moved);
  // Nothing is left, not even the parent keys made along the way, so the second registration added
  // no stray keys.
  EXPECT_TRUE(classes.keys.empty()) << "every key written is gone";
}

TEST(ShellRegistration, WhatOthersOwnStays) {
  MemoryClasses classes;
  // Another program's scheme: refused before anything is written.
  classes.WriteString(u"notes\\shell\\open\\command", u"", u"other.exe \"%1\"");
  // A scheme key that holds a foreign command makes registration throw EVantrelError. The checks
  // after it show nothing was written, neither the file type nor the owner mark.
  EXPECT_THROW(RegisterAssociations(classes, NotesApp()), EVantrelError);
  EXPECT_FALSE(classes.ReadString(u".note", u"").has_value());
  EXPECT_FALSE(classes.ReadString(u"notes", kSchemeOwnerValue).has_value());
  // ... and not taken away on unregistering.
  UnregisterAssociations(classes, NotesApp());
  // The foreign command is still there after unregistering.
  EXPECT_EQ(classes.ReadString(u"notes\\shell\\open\\command", u""), u"other.exe \"%1\"");

  // A file type another program is the default for keeps its default; this
  // app joins the "open with" list and leaves it again.
  MemoryClasses shared;
  // Another program's ProgId is both the default and an "open with" entry for ".note".
  shared.WriteString(u".note", u"", u"Other.Note");
  shared.WriteString(u".note\\OpenWithProgids", u"Other.Note", u"");
  RegisterAssociations(shared, NotesApp());
  // The existing default is kept and this app only adds its own entry to OpenWithProgids.
  EXPECT_EQ(shared.ReadString(u".note", u""), u"Other.Note");
  EXPECT_EQ(shared.ReadString(u".note\\OpenWithProgids", u"Vantrel.com.example.notes.note"), u"");
  UnregisterAssociations(shared, NotesApp());
  EXPECT_EQ(shared.ReadString(u".note", u""), u"Other.Note");
  // After unregistering, only the other program's entry remains, and neither this app's ProgId key
  // nor its scheme key is left.
  EXPECT_EQ(shared.ReadString(u".note\\OpenWithProgids", u"Other.Note"), u"");
  EXPECT_FALSE(shared.ReadString(u".note\\OpenWithProgids", u"Vantrel.com.example.notes.note").has_value());
  EXPECT_FALSE(shared.ReadString(u"Vantrel.com.example.notes.note", u"").has_value());
  EXPECT_FALSE(shared.ReadString(u"notes", u"").has_value());
}

}  // namespace
}  // namespace vantrel
