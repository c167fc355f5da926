/*
 * Validates and normalizes the link schemes and file types an application registers with Windows.
 * LinkSchemeProblem and FileTypeProblem each check one name against syntax rules and the reserved
 * lists. ParseAssociations splits the two comma lists, collects every problem and keeps the valid
 * names lowered and without repeats. ReadAssociations applies it to vtl.ini and throws when
 * anything was refused. FileTypeProgId derives the registry identifier for a type.
 */
#include "shared/config/associations.h"

#include <algorithm>

#include "shared/config/config_keys.h"
#include "shared/base/errors.h"
#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"
#include "shared/config/mem_ini_file.h"

namespace vantrel {

namespace {
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Schemes a browser, the page engine or Windows itself answers: an app that
// took one over would receive the user's web links, files or system links.
constexpr const char* kReservedSchemes[] = {
    "http",
    "https",
    "file",
    "ftp",
    "ftps",
    "ws",
    "wss",
    "about",
    "data",
    "blob",
    "javascript",
    "vbscript",
    "jar",
    "filesystem",
    "view-source",
    "chrome",
    "chrome-extension",
    "chrome-untrusted",
    "chrome-search",
    "chrome-devtools",
    "devtools",
    "edge",
    "read",
    "intent",
    "mailto",
    "news",
    "nntp",
    "telnet",
    "gopher",
    "ldap",
    "shell",
    "res",
    "mk",
    "its",
    "hcp",
    "help",
    "search",
    "search-ms",
    "callto",
    "tel",
    "sms",
    "webcal",
    "irc",
    "ssh",
    "vtl",
};
// Prefixes of Windows' and Microsoft's own families of schemes.
constexpr const char* kReservedSchemePrefixes[] = {"ms-", "microsoft", "windows", "wpc", "msedge"};

// Types the shell runs or hands to an interpreter, loads as code, or follows
// as a link to something else.
constexpr const char* kRunnableExtensions[] = {
    "exe",
    "com",
    "bat",
    "cmd",
    "scr",
    "pif",
    "msi",
    "msp",
    "mst",
    "msc",
    "cpl",
    "lnk",
    "url",
    "vb",
    "vbs",
    "vbe",
    "js",
    "jse",
    "ws",
    "wsf",
    "wsc",
    "wsh",
    "ps1",
    "ps1xml",
    "ps2",
    "ps2xml",
    "psc1",
    "psc2",
    "psd1",
    "psm1",
    "msh",
    "msh1",
    "msh2",
    "mshxml",
    "msh1xml",
    "msh2xml",
    "hta",
    "jar",
    "reg",
    "inf",
    "dll",
    "sys",
    "ocx",
    "drv",
    "scf",
    "shb",
    "shs",
    "chm",
    "hlp",
    "gadget",
    "job",
    "website",
    "xbap",
    "application",
    "appref-ms",
    "settingcontent-ms",
    "library-ms",
    "search-ms",
    "searchconnector-ms",
    "diagcab",
    "msix",
    "msixbundle",
    "appx",
    "appxbundle",
    "appinstaller",
    "vsix",
    // Scripts that installed interpreters run, and files that carry code or
    // settings the shell acts on (add-ins, updates, themes, remote sessions,
    // sandboxes, provisioning packages).
    "py",
    "pyw",
    "pyz",
    "pyzw",
    "pyc",
    "sh",
    "bash",
    "pl",
    "rb",
    "ahk",
    "au3",
    "tcl",
    "jnlp",
    "xll",
    "xlam",
    "ppam",
    "msu",
    "theme",
    "themepack",
    "deskthemepack",
    "rdp",
    "wsb",
    "ppkg",
};

std::string Quoted(ustring_view name) { return "\"" + Utf16ToUtf8(name) + "\""; }

// Keeps the first occurrence at its position, using one linear search per name.
void AddOnce(std::vector<ustring>& names, const ustring& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}
}  // namespace

std::string LinkSchemeProblem(ustring_view scheme) {
  if (scheme.empty()) return "the name is empty";
  // One letter would be read as a drive ("c:").
  if (scheme.size() < 2) return "a scheme needs two characters at least (one letter names a drive)";
  if (scheme.size() > 64) return "the name is longer than 64 characters";
  // Digits and + - . may follow the first character but not lead: "2fa" fails here, while "x-2fa"
  // passes this far.
  if (!IsAsciiLetter(scheme[0])) return "a scheme starts with a letter a-z";
  for (const char16_t c : scheme) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
      return "a scheme holds only letters a-z, digits and + - .";
  }
  // Lowered only after the character check, so just ASCII is left to lower; "HTTP" then matches
  // "http".
  const std::string lower = AsciiLower(Utf16ToUtf8(scheme));
  for (const char* reserved : kReservedSchemes)
    if (lower == reserved) return "browsers or Windows handle this scheme themselves";
  for (const char* prefix : kReservedSchemePrefixes)
    if (lower.rfind(prefix, 0) == 0) return "schemes starting with \"" + std::string(prefix) + "\" belong to Windows";
  return "";
}

bool IsRunnableExtension(std::string_view extension) {
  const std::string lower = AsciiLower(extension);
  // Exact matches only: "EXE" is refused, while "exe1" is not in the list.
  return std::any_of(std::begin(kRunnableExtensions), std::end(kRunnableExtensions),
                     [&](const char* runnable) { return lower == runnable; });
}

std::string FileTypeProblem(ustring_view extension) {
  // Only one leading dot is dropped: ".txt" becomes "txt", while "..txt" keeps a dot and fails the
  // character check, as does "tar.gz".
  if (!extension.empty() && extension[0] == u'.') extension.remove_prefix(1);
  if (extension.empty()) return "the extension is empty";
  if (extension.size() > 32) return "the extension is longer than 32 characters";
  for (const char16_t c : extension) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-' && c != u'_')
      return "an extension holds only letters a-z, digits, - and _ (one dot, at its start)";
  }
  // A type can pass the syntax check and still be refused here, e.g. ".Ps1".
  if (IsRunnableExtension(Utf16ToUtf8(extension))) return "Windows runs files of this type";
  return "";
}

TAssociations ParseAssociations(const ustring& linkSchemes, const ustring& fileTypes,
                                std::vector<std::string>* problems) {
  TAssociations result;
  for (ustring scheme : TStrUtils::ListItems(u",", linkSchemes)) {
    // A trailing colon may be written: "myapp:" is checked and stored as "myapp".
    if (scheme.back() == u':') scheme.pop_back();
    const std::string problem = LinkSchemeProblem(scheme);
    if (!problem.empty()) {
      if (problems) problems->push_back("LinkSchemes: " + Quoted(scheme) + ": " + problem);
      continue;
    }
    // Lowered before AddOnce, so "MyApp, myapp" registers a single scheme.
    AddOnce(result.linkSchemes, Utf8ToUtf16(AsciiLower(Utf16ToUtf8(scheme))));
  }
  for (const ustring& type : TStrUtils::ListItems(u",", fileTypes)) {
    const std::string problem = FileTypeProblem(type);
    if (!problem.empty()) {
      if (problems) problems->push_back("FileTypes: " + Quoted(type) + ": " + problem);
      continue;
    }
    // The check accepted the name with or without its dot; the dot is dropped here and added back
    // after lowering, so "TXT" and ".txt" both give ".txt".
    const ustring bare = type[0] == u'.' ? type.substr(1) : type;
    AddOnce(result.fileTypes, u"." + Utf8ToUtf16(AsciiLower(Utf16ToUtf8(bare))));
  }
  return result;
}

TAssociations ReadAssociations(const TMemIniFile& ini) {
  std::vector<std::string> problems;
  // Both keys are checked in full before anything is thrown, so the message names every bad entry
  // at once, one per line.
  TAssociations result = ParseAssociations(ConfigText(ini, "LinkSchemes"), ConfigText(ini, "FileTypes"), &problems);
  if (!problems.empty()) {
    std::string text = "vtl.ini names what cannot be registered:";
    for (const std::string& problem : problems) text += "\n" + problem;
    throw EVantrelError(text);
  }
  return result;
}

ustring FileTypeProgId(const ustring& appId, const ustring& fileType) {
  const ustring bare = !fileType.empty() && fileType[0] == u'.' ? fileType.substr(1) : fileType;
  // The extension is used as given, without lowering.
  ustring progId = u"Vantrel." + appId + u"." + bare;
  for (char16_t& c : progId) {
    // E.g. ID "my app" with ".txt" gives "Vantrel.my_app.txt"; characters outside ASCII also
    // become '_'.
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'.' && c != u'-' && c != u'_') c = u'_';
  }
  return progId;
}

}  // namespace vantrel
