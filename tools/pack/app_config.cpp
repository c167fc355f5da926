/*
 * Reads vtl.ini for the packer, checks it, and can rewrite it with a new DirName. ReadAppConfig
 * keeps the file's raw bytes next to the parsed [App] values; CheckAppConfig and WithDirName both
 * decode those kept bytes again rather than reading the file, so they work on exactly what was
 * read. CheckAppConfig throws at the first missing required key or an unusable ID. It then gathers
 * every per-line error into one exception and returns the warnings. WithDirName emits UTF-8 with a
 * BOM and CR LF endings.
 */
#include "tools/pack/app_config.h"

#include <algorithm>

#include "shared/base/errors.h"
#include "shared/base/ustring.h"
#include "shared/config/app_id.h"
#include "shared/config/config_keys.h"
#include "shared/config/mem_ini_file.h"
#include "shared/base/text_file.h"
#include "tools/pack/file_bytes.h"

namespace vantrel::pack {

namespace {

// Control characters are trimmed first, so a value made only of them counts as blank, and blank
// counts as missing.
std::string Trimmed(const ustring& text) { return Utf16ToUtf8(TrimControls(text)); }
}  // namespace

AppConfig ReadAppConfig(const std::string& iniPath) {
  AppConfig config;
  config.path = iniPath;
  config.bytes = ReadFileBytes(iniPath);
  TMemIniFile ini;
  ini.SetStrings(SplitLines(DecodeTextWithBom(config.bytes.data(), config.bytes.size())));
  config.id = Trimmed(ini.ReadString(u"App", u"ID", u""));
  config.name = Trimmed(ini.ReadString(u"App", u"Name", u""));
  config.dirName = Trimmed(ini.ReadString(u"App", u"DirName", u""));
  // IndexHtml alone is untrimmed and defaults to "index.html".
  config.indexHtml = Utf16ToUtf8(ini.ReadString(u"App", u"IndexHtml", u"index.html"));
  config.secureOrigin = ini.ReadBool(u"App", u"SecureOrigin", false);
  config.allow = TAllowList::Parse(ini.ReadString(u"App", u"Allow", u""));
  config.associations = ParseAssociations(ini.ReadString(u"App", u"LinkSchemes", u""),
                                          ini.ReadString(u"App", u"FileTypes", u""), nullptr);
  return config;
}

std::vector<std::string> CheckAppConfig(const AppConfig& config) {
  const std::string where = "\"" + config.path + "\": ";
  // Checked in the order ID, Name, DirName; only the first missing one is reported.
  for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"ID", &config.id},
                                   {"Name", &config.name},
                                   {"DirName", &config.dirName}}) {
    if (value->empty()) {
      throw EVantrelError(where + "[App] " + key + " is missing; the program would end without a word");
    }
  }
  const std::string problem = AppIdProblem(Utf8ToUtf16(config.id));
  if (!problem.empty()) throw EVantrelError(where + "[App] ID \"" + config.id + "\" cannot be used: " + problem);
  // Every value at once, each with its line and what is allowed.
  std::string valueProblems;
  std::vector<std::string> warnings;
  for (const TConfigProblem& found :
       CheckConfigLines(SplitLines(DecodeTextWithBom(config.bytes.data(), config.bytes.size())))) {
    // Warnings never stop packing; each carries its file and line for the caller.
    if (found.warning) {
      warnings.push_back(DescribeProblem(config.path, found));
    } else if (found.line > 0) {  // missing keys were judged above, with --dir-name in mind
      valueProblems += "\n  " + DescribeProblem(config.path, found);
    }
  }
  // All errors go out in one exception, each on its own indented line.
  if (!valueProblems.empty()) throw EVantrelError(where + "holds values the program cannot use:" + valueProblems);
  return warnings;
}

// Every DirName line inside any [App] section is replaced; section and key match ignoring case.
// Example: "[App]" then "ID=x" with no DirName gives "[App]", "DirName=…", "ID=x".
std::vector<uint8_t> WithDirName(const AppConfig& config, const std::string& dirName) {
  std::vector<ustring> lines = SplitLines(DecodeTextWithBom(config.bytes.data(), config.bytes.size()));
  const ustring value = u"DirName=" + Utf8ToUtf16(dirName);
  bool inApp = false, replaced = false;
  size_t appHeader = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const ustring_view line = TrimControls(lines[i]);
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      inApp = SameTextIgnoringCase(TrimControls(line.substr(1, line.size() - 2)), u"App");
      // Only the first [App] header is remembered as the place to insert.
      if (inApp && appHeader == lines.size()) appHeader = i;
      continue;
    }
    const size_t equals = line.find(u'=');
    if (inApp && equals != ustring_view::npos &&
        SameTextIgnoringCase(TrimRightControls(line.substr(0, equals)), u"DirName")) {
      lines[i] = value;
      replaced = true;
    }
  }
  if (!replaced) {
    // With no [App] at all, the header is appended. appHeader still equals the old size, which is
    // now the header's index, so appHeader + 1 equals the new size and the value goes at the very
    // end.
    if (appHeader == lines.size()) lines.push_back(u"[App]");
    lines.insert(lines.begin() + static_cast<long>(std::min(appHeader + 1, lines.size())), value);
  }
  std::string text = "\xEF\xBB\xBF";
  for (const ustring& line : lines) text += Utf16ToUtf8(line) + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace vantrel::pack
