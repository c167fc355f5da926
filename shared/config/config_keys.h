#pragma once
// Every key of vtl.ini's [App] section in one table: its kind, default,
// allowed values and meaning. The program reads its defaults from it, the
// packer checks values against it, the starter writes its commented vtl.ini
// from it and the key list in docs/configuration.md is printed from it.
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

class TMemIniFile;

enum class TConfigKind {
  Text,       // any text
  Required,   // text that must not be empty
  Integer,    // a whole number in [minimum, maximum]
  Boolean,    // a number: 0 false, 1 true
  Colour,     // 0x00BBGGRR, or 0xFF000000 plus a system-colour index
  Theme,      // "Windows" only
  Origins,    // comma-separated http(s) origins
  Groups,     // comma-separated Allow groups
  Scope,      // ';'-separated folders, $VARIABLES allowed at their start
  Schemes,    // comma-separated link schemes
  FileTypes,  // comma-separated file extensions
  UpdateUrl,  // the https address of a release manifest
  PublicKey,  // base64 of a 32-byte Ed25519 public key
};

struct TConfigKey {
  const char* name;
  TConfigKind kind;
  const char* defaultText;  // as written in vtl.ini; "" for none
  int minimum = 0, maximum = 0;
  const char* allowed = "";  // what a value may be, in words
  const char* description = "";
};

// The table, in the order docs/configuration.md and the starter list the keys.
const std::vector<TConfigKey>& ConfigKeys();
// The key of that name (letter case ignored), or nullptr.
const TConfigKey* FindConfigKey(ustring_view name);

// The value of [App] `key` as the program reads it, the table's default
// when missing or unreadable. `key` must be in the table.
ustring ConfigText(const TMemIniFile& ini, const char* key);
int ConfigInteger(const TMemIniFile& ini, const char* key);
bool ConfigBool(const TMemIniFile& ini, const char* key);
uint32_t ConfigColour(const TMemIniFile& ini, const char* key);
// The table's default of a number key.
int ConfigDefaultInteger(const char* key);

struct TConfigProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string key;
  std::string text;      // what is wrong and what is allowed
  bool warning = false;  // worth a look, but the program works as written
};

// Every value of [App] that the program would not read as meant: text that
// is no number, numbers out of range, Booleans written as words, malformed
// origins, unknown groups or $VARIABLES, schemes and types that may not be
// registered, a minimum above its maximum, a required key missing. Names of
// no group in Allow are warnings (the calls are refused, as for any group
// not listed). Keys not in the table are not problems here (the packer
// warns about them).
std::vector<TConfigProblem> CheckConfigLines(const std::vector<ustring>& lines);

// "<file>", line N: [App] KEY: TEXT
std::string DescribeProblem(const std::string& file, const TConfigProblem& problem);

// The list of keys in docs/configuration.md (a Markdown table), and the starter's vtl.ini:
// every key commented out with its default, but the ones given.
std::string ConfigKeysMarkdown();
std::string CommentedConfig(const std::vector<std::pair<std::string, std::string>>& given);

}  // namespace vantrel
