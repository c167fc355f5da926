/*
 * Holds the table of every [App] key of vtl.ini, with its kind, default, range and texts.
 * Everything else here is built from that one table: readers that fall back on the default, a
 * line-by-line checker, a Markdown reference and a commented sample file. CheckConfigLines walks
 * the lines and tracks whether it is inside [App]. It checks each known key's value by kind
 * through ValueProblems, then adds whole-file checks for missing required keys and crossed size
 * limits. Lookups by name ignore letter case, and the order of kKeys is the order of the generated
 * table and sample.
 */
#include "shared/config/config_keys.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"
#include "shared/config/allow_groups.h"
#include "shared/config/app_id.h"
#include "shared/config/associations.h"
#include "shared/config/mem_ini_file.h"
#include "shared/config/scope_entries.h"
#include "shared/config/update_config.h"
#include "shared/config/web_address.h"

namespace vantrel {

namespace {
using K = TConfigKind;

const char kSizeRange[] = "a whole number of pixels from 1 to 32767";
const char kLimitRange[] = "0 (no limit) or a whole number of pixels up to 32767";

// Each entry holds the name, kind, default text, lowest and highest number, the allowed values as
// shown to users, and the meaning; minimum and maximum are checked only for Integer and Boolean
// keys.
const std::vector<TConfigKey> kKeys = {
    {"ID", K::Required, "", 0, 0, "one plain file name (no \\ / : * ? \" < > |, no trailing dot, no device name)",
     "application identifier: names the data folder under %LOCALAPPDATA% and the single-instance lock"},
    {"Name", K::Required, "", 0, 0, "any text", "the application's name: window title, password prompt, installers"},
    {"DirName", K::Required, "", 0, 0, "a folder name", "folder of the web application inside the package"},
    {"IndexHtml", K::Text, "index.html", 0, 0, "a path", "start page, relative to DirName"},
    {"Theme", K::Theme, "Windows", 0, 0, "Windows", "visual style: the native look"},
    {"EdgeInstaller", K::Boolean, "1", 0, 1, "0 or 1",
     "when the browser runtime is missing: 1 offers to install it from the package, 0 stops with a message"},
    {"InstallFormColor", K::Colour, "0xFF00001A", 0, 0,
     "0x00BBGGRR (a colour) or 0xFF0000NN (system colour NN, up to 30)",
     "background colour of the installation window"},
    {"InstallIndicatorColor", K::Integer, "1", 0, 1, "0 black, 1 white",
     "colour of the installation window's busy indicator"},
    {"InstallIndicatorType", K::Integer, "0", 0, 2, "0 momentum dots, 1 rotating sector, 2 sector ring",
     "animation of the installation window's busy indicator"},
    {"Password", K::Text, "", 0, 0, "any text", "when set, the password the user types before the window opens"},
    {"AllowInstances", K::Boolean, "0", 0, 1, "0 or 1",
     "1 lets any number of instances run; 0 one per ID (a later launch hands its arguments to the running one)"},
    {"AllowDebug", K::Boolean, "0", 0, 1, "0 or 1", "1 enables the browser's developer tools"},
    {"AllowContextMenu", K::Boolean, "0", 0, 1, "0 or 1", "1 enables the browser's default context menus"},
    {"Width", K::Integer, "800", 1, 32767, kSizeRange, "initial outer width of the window"},
    {"Height", K::Integer, "600", 1, 32767, kSizeRange, "initial outer height of the window"},
    {"MaxWidth", K::Integer, "0", 0, 32767, kLimitRange, "largest width the user may size the window to"},
    {"MaxHeight", K::Integer, "0", 0, 32767, kLimitRange, "largest height"},
    {"MinWidth", K::Integer, "0", 0, 32767, kLimitRange, "smallest width"},
    {"MinHeight", K::Integer, "0", 0, 32767, kLimitRange, "smallest height"},
    {"WindowStyle", K::Integer, "0", 0, 1, "0 normal window, 1 full screen", "how the window opens"},
    {"WindowBorder", K::Integer, "2", 0, 5,
     "0 none, 1 single, 2 sizeable, 3 dialog, 4 tool window, 5 sizeable tool window", "border of the window"},
    {"WindowOrder", K::Integer, "0", 0, 1, "0 normal, 1 always on top", "the window's place among others"},
    {"SecureOrigin", K::Boolean, "0", 0, 1, "0 or 1",
     "1 serves the pages at https://app.localhost/ instead of file:/// (modules, workers, fetch)"},
    {"TrustedOrigins", K::Origins, "", 0, 0,
     "comma-separated origins such as https://example.com or http://localhost:8080",
     "other origins whose pages may use the bridge"},
    {"Allow", K::Groups, "", 0, 0,
     "comma-separated: files.read, files.write, shell, window, clipboard, store, updater, tray, menu, notifications, "
     "shortcuts, autostart",
     "groups of calls pages may use beyond the always-allowed ones"},
    {"FileScope", K::Scope, "", 0, 0,
     "folders separated by ;, each absolute or starting with $APPDATA, $DOCUMENTS, $DESKTOP, $TEMP or $APP",
     "folders every file command is held to"},
    {"RememberWindow", K::Boolean, "0", 0, 1, "0 or 1", "1 reopens the window where it was closed"},
    {"LinkSchemes", K::Schemes, "", 0, 0,
     "comma-separated scheme names (not http, https, file or other browser schemes)",
     "link schemes that open the app once registered (--register or an installer)"},
    {"FileTypes", K::FileTypes, "", 0, 0, "comma-separated extensions (not .exe, .bat or other runnable types)",
     "file types that open the app once registered"},
    {"UpdateUrl", K::UpdateUrl, "", 0, 0, "an https address (http only for 127.0.0.1 and localhost)",
     "the release manifest (latest.json) the app updates itself from; off unless UpdatePublicKey is set too"},
    {"UpdatePublicKey", K::PublicKey, "", 0, 0, "the base64 of 32 bytes, as vantrel-pack keygen prints it",
     "the Ed25519 public key every update must be signed with"},
};

// Used with names the code itself passes; a name absent from kKeys throws logic_error instead of
// reading some default.
const TConfigKey& Key(const char* name) {
  const TConfigKey* key = FindConfigKey(Utf8ToUtf16(name));
  if (!key) throw std::logic_error(std::string("vtl.ini key not in the table: ") + name);
  return *key;
}

std::string Quoted(ustring_view value) { return "\"" + Utf16ToUtf8(value) + "\""; }

// Why `value` is not a valid value of `key`, or empty.
std::vector<std::string> ValueProblems(const TConfigKey& key, const ustring& value,
                                       std::vector<std::string>& warnings) {
  std::vector<std::string> problems;
  // Parsed once for every kind; only Integer, Boolean and Colour use the result.
  const auto number = ParseIniInteger(value);
  switch (key.kind) {
    case K::Text:
      break;
    case K::Required:
      // Of the Required keys only ID has a format; an empty value is left to the missing-key
      // check.
      if (std::string(key.name) == "ID" && !value.empty()) {
        const std::string problem = AppIdProblem(value);
        if (!problem.empty()) problems.push_back(Quoted(value) + " cannot be used: " + problem);
      }
      break;
    case K::Integer:
    case K::Boolean:
      if (!number) {
        // For a Boolean the message names the default the program would use instead; e.g. "yes"
        // for AllowDebug mentions 0.
        problems.push_back(Quoted(value) + " is not a number" +
                           (key.kind == K::Boolean ? " (the program would read it as " + std::string(key.defaultText) +
                                                         "); allowed: 0 or 1"
                                                   : "; allowed: " + std::string(key.allowed)));
      } else if (*number < key.minimum || *number > key.maximum) {
        problems.push_back(Quoted(value) + " is out of range; allowed: " + key.allowed);
      }
      break;
    case K::Colour: {
      const uint32_t colour = static_cast<uint32_t>(number.value_or(0));
      // Accepted are a top byte of 0 with any RGB, or a top byte of 0xFF with low bits up to 30:
      // 0xFF00001A (26) passes, while 0xFF00001F (31) and 0x01000000 fail.
      if (!number || ((colour >> 24) != 0 && ((colour >> 24) != 0xFF || (colour & 0xFFFFFF) > 30))) {
        problems.push_back(Quoted(value) + " is not a colour; allowed: " + key.allowed);
      }
      break;
    }
    case K::Theme:
      // The text must match exactly, so "windows" is refused.
      if (value != u"Windows") problems.push_back(Quoted(value) + " names no style of the program; allowed: Windows");
      break;
    case K::Origins:
      for (const ustring& origin : TStrUtils::ListItems(u",", value)) {
        bool withPath = false;
        if (!IsTrustedOriginText(origin, &withPath)) {
          problems.push_back(Quoted(origin) + " is not an origin; allowed: " + key.allowed);
        } else if (withPath) {
          // A path is not an error: the origin is kept, and a warning says that all its paths are
          // trusted.
          warnings.push_back(Quoted(origin) + ": only its origin (scheme, host and port) is trusted, every path of it");
        }
      }
      break;
    case K::Groups: {
      std::vector<ustring> unknown;
      // Unknown group names give only warnings, since Parse leaves them out and keeps the rest.
      TAllowList::Parse(value, &unknown);
      for (const ustring& name : unknown)
        warnings.push_back(Quoted(name) + " names no group of calls; allowed: " + key.allowed);
      break;
    }
    case K::Scope:
      for (const auto& [problem, entry] : ParseScopeEntries(value).problems)
        problems.push_back(Quoted(entry) +
                           (problem == TScopeProblem::UnknownVariable ? " starts with an unknown variable"
                                                                      : " is not an absolute folder") +
                           "; allowed: " + key.allowed);
      break;
    case K::UpdateUrl:
      if (const std::string problem = UpdateUrlProblem(value); !problem.empty())
        problems.push_back(Quoted(value) + ": " + problem);
      break;
    case K::PublicKey:
      if (const std::string problem = UpdatePublicKeyProblem(value); !problem.empty())
        problems.push_back(Quoted(value) + ": " + problem);
      break;
    case K::Schemes:
    case K::FileTypes: {
      std::vector<std::string> found;
      // Only the key being checked gets the value; the other list is empty and adds no problems.
      ParseAssociations(key.kind == K::Schemes ? value : u"", key.kind == K::FileTypes ? value : u"", &found);
      // Drops the "LinkSchemes: " or "FileTypes: " prefix because the key is reported separately;
      // the rest begins with the quoted name.
      for (const std::string& problem : found) problems.push_back(problem.substr(problem.find(": ") + 2));
      break;
    }
  }
  return problems;
}
}  // namespace

const std::vector<TConfigKey>& ConfigKeys() { return kKeys; }

// Linear and case-insensitive: "width" finds Width, and problems then carry the table's spelling.
const TConfigKey* FindConfigKey(ustring_view name) {
  for (const TConfigKey& key : kKeys)
    if (SameTextIgnoringCase(name, Utf8ToUtf16(key.name))) return &key;
  return nullptr;
}

ustring ConfigText(const TMemIniFile& ini, const char* key) {
  // A key absent from [App] yields its table default.
  return ini.ReadString(u"App", Utf8ToUtf16(key), Utf8ToUtf16(Key(key).defaultText));
}

// Keys whose default text is not a number, such as those with an empty default, give 0.
int ConfigDefaultInteger(const char* key) { return ParseIniInteger(Utf8ToUtf16(Key(key).defaultText)).value_or(0); }

int ConfigInteger(const TMemIniFile& ini, const char* key) {
  return ini.ReadInteger(u"App", Utf8ToUtf16(key), ConfigDefaultInteger(key));
}

bool ConfigBool(const TMemIniFile& ini, const char* key) { return ConfigInteger(ini, key) != 0; }

uint32_t ConfigColour(const TMemIniFile& ini, const char* key) {
  // Converting to uint32_t keeps the 32-bit pattern: a negative int comes back as its value modulo
  // 2^32.
  return static_cast<uint32_t>(ConfigInteger(ini, key));
}

std::vector<TConfigProblem> CheckConfigLines(const std::vector<ustring>& lines) {
  std::vector<TConfigProblem> problems;
  std::map<std::string, std::pair<int, int>> given;  // key -> (line, value) of the last occurrence
  bool inApp = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    const ustring_view line = TrimControls(lines[i]);
    if (line.empty() || line.front() == u';') continue;
    // Any bracketed line switches sections; only [App] is checked, its name trimmed and compared
    // without letter case, and keys of other sections are passed over.
    if (line.front() == u'[' && line.back() == u']' && line.size() >= 2) {
      inApp = SameTextIgnoringCase(TrimControls(line.substr(1, line.size() - 2)), u"App");
      continue;
    }
    if (!inApp) continue;
    const size_t equals = line.find(u'=');
    // A line with no '=' is taken as a key name with an empty value.
    const ustring_view name = equals == ustring_view::npos ? line : TrimRightControls(line.substr(0, equals));
    const TConfigKey* key = FindConfigKey(name);
    if (!key) {
      if (!name.empty())
        problems.push_back({lineNumber, Utf16ToUtf8(name), "the program does not know this key (a typo?)", true});
      continue;
    }
    // Spaces after '=' are trimmed; the right end was already trimmed along with the line.
    const ustring value = equals == ustring_view::npos ? ustring() : ustring(TrimLeftControls(line.substr(equals + 1)));
    std::vector<std::string> warnings;
    if (!value.empty()) {
      for (const std::string& text : ValueProblems(*key, value, warnings))
        problems.push_back({lineNumber, key->name, text});
      for (const std::string& text : warnings) problems.push_back({lineNumber, key->name, text, true});
    }
    const auto number = ParseIniInteger(value);
    // A repeated key overwrites the earlier entry, so the last occurrence decides; -1 marks a
    // value that is not a number.
    given[key->name] = {value.empty() ? 0 : lineNumber, number.value_or(-1)};
  }
  for (const TConfigKey& key : kKeys) {
    // operator[] inserts {0, 0} for a key never written, which reads as missing.
    if (key.kind == K::Required && given[key.name].first == 0) {
      problems.push_back({0, key.name, "is missing: the program would end without a word"});
    }
  }
  // A limit below its other side: the window could never be sized.
  for (const auto& [minimum, maximum] : {std::pair{"MinWidth", "MaxWidth"}, std::pair{"MinHeight", "MaxHeight"}}) {
    const auto low = given[minimum], high = given[maximum];
    // Both limits must be written and above 0, since 0 means no limit: MinWidth=900 with
    // MaxWidth=800 gives "900 is above MaxWidth 800" on MinWidth's line.
    if (low.first && high.first && low.second > 0 && high.second > 0 && low.second > high.second) {
      problems.push_back({low.first, minimum,
                          std::to_string(low.second) + " is above " + maximum + " " + std::to_string(high.second) +
                              "; allowed: at most " + maximum});
    }
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const TConfigProblem& a, const TConfigProblem& b) { return a.line < b.line; });
  return problems;
}

std::string DescribeProblem(const std::string& file, const TConfigProblem& problem) {
  std::string where = "\"" + file + "\"";
  if (problem.line > 0) where += ", line " + std::to_string(problem.line);
  return where + ": [App] " + problem.key + ": " + problem.text;
}

std::string ConfigKeysMarkdown() {
  std::string table = "| Key | Default | Allowed | Meaning |\n|---|---|---|---|\n";
  for (const TConfigKey& key : kKeys) {
    std::string allowed = key.allowed;
    // Each '|' becomes "\|" so that it does not split the Markdown cell; the search resumes at at
    // + 2, past the inserted backslash and the '|' itself, so each '|' is escaped once.
    for (size_t at = allowed.find('|'); at != std::string::npos; at = allowed.find('|', at + 2))
      allowed.replace(at, 1, "\\|");
    // Required keys show "required", and keys with an empty default show "none".
    table += std::string("| `") + key.name + "` | " +
             (key.kind == K::Required ? "required"
              : *key.defaultText      ? "`" + std::string(key.defaultText) + "`"
                                      : "none") +
             " | " + allowed + " | " + key.description + " |\n";
  }
  return table;
}

std::string CommentedConfig(const std::vector<std::pair<std::string, std::string>>& given) {
  std::string text =
      "; vtl.ini: what the packaged program reads. Every key with its default;\n"
      "; remove the ';' before a key to set it.\n[App]\n";
  for (const TConfigKey& key : kKeys) {
    text += "\n; " + std::string(key.description) + "\n; allowed: " + key.allowed + "\n";
    const auto value =
        std::find_if(given.begin(), given.end(), [&](const auto& entry) { return entry.first == key.name; });
    // A value passed in is written as an active line; every other key stays commented out with its
    // default, e.g. ";Width=800".
    if (value != given.end()) {
      text += std::string(key.name) + "=" + value->second + "\n";
    } else {
      text += ";" + std::string(key.name) + "=" + key.defaultText + "\n";
    }
  }
  return text;
}

}  // namespace vantrel
