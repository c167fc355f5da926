#include "tools/pack/installer_script.h"

#include <cstdint>
#include <cstdio>

#include "shared/base/str_utils.h"
#include "shared/config/shell_registration.h"

namespace vantrel::pack {

namespace {
// Where the installed program's path goes in registration rows: replaced by
// each installer's own way of naming it, after escaping.
constexpr char kProgramMark = '\x01';

TShellApp ShellAppOf(const InstallerSpec& spec) {
  TShellApp app;
  app.appId = Utf8ToUtf16(spec.appId);
  app.appName = Utf8ToUtf16(spec.appName);
  app.programPath = ustring(1, static_cast<char16_t>(kProgramMark));
  app.associations = spec.associations;
  return app;
}

// A string in an NSIS script's double quotes: $ and " and line ends escaped.
std::string Nsis(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '$') {
      out += "$$";
    } else if (c == '"') {
      out += "$\\\"";
    } else if (c == '\r') {
      out += "$\\r";
    } else if (c == '\n') {
      out += "$\\n";
    } else {
      out += c;
    }
  }
  return "\"" + out + "\"";
}

// An NSIS string of a variable's text (e.g. "$INSTDIR\\") and `text`.
std::string NsisAfter(const std::string& variableText, const std::string& text) {
  return "\"" + variableText + Nsis(text).substr(1);
}

// An NSIS string in which the program mark names the installed program.
std::string NsisWithProgram(const ustring& text, const InstallerSpec& spec) {
  const std::string name = Nsis(spec.programName);
  return ReplaceAll(Nsis(Utf16ToUtf8(text)), std::string(1, kProgramMark),
                    "$INSTDIR\\" + name.substr(1, name.size() - 2));
}

// Text in an XML attribute's double quotes; WiX would read $(...) as a variable.
std::string Xml(const std::string& text) { return ReplaceAll(EscapeMarkup(text), "$", "$$"); }

// Windows Installer formats [names] in registry values: a literal bracket
// is written [\[] and [\]].
std::string MsiFormatted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '[') {
      out += "[\\[]";
    } else if (c == ']') {
      out += "[\\]]";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ClassesKey(const ustring& key) { return "Software\\Classes\\" + Utf16ToUtf8(key); }

void AddNsisRows(std::string& s, const std::vector<TRegistryRow>& rows, const InstallerSpec& spec, int& label) {
  for (const TRegistryRow& row : rows) {
    const std::string write = "  WriteRegStr HKCU " + Nsis(ClassesKey(row.key)) + " " + Nsis(Utf16ToUtf8(row.name)) +
                              " " + NsisWithProgram(row.data, spec) + "\n";
    if (!row.onlyIfFree) {
      s += write;
      continue;
    }
    // Another program's default handler stays.
    const std::string done = "vtl_free_" + std::to_string(++label);
    s += "  ReadRegStr $0 HKCU " + Nsis(ClassesKey(row.key)) + " " + Nsis(Utf16ToUtf8(row.name)) + "\n";
    s += "  StrCmp $0 \"\" +2\n";
    s += "  StrCmp $0 " + NsisWithProgram(row.data, spec) + " 0 " + done + "\n";
    s += write;
    s += "  " + done + ":\n";
  }
}
}  // namespace

std::string InstallFolderName(const InstallerSpec& spec) {
  std::string name;
  for (const char c : spec.appName) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) continue;
    name += c;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  return name.empty() ? spec.appId : name;
}

std::string UninstallKey(const InstallerSpec& spec) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + spec.appId;
}

std::string StableGuid(const std::string& text) {
  // Two FNV-1a hashes of differently salted text make 128 bits; the version
  // and variant bits are set as for a name-based identifier.
  uint8_t bytes[16];
  for (int half = 0; half < 2; ++half) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : (half ? "vantrel-b:" : "vantrel-a:") + text) {
      hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    }
    for (int i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<uint8_t>(hash >> (8 * i));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

namespace {
// Waits until the app is closed: Windows keeps a running program's file
// from being replaced or deleted, and a setup that went on would report
// success over the old program. Running means the app's instance mutex (named
// by its ID) exists, or the program cannot be opened for writing (an app that
// allows many instances has no mutex). With a window the user closes the app
// and retries; a silent run ends with exit code 2 before any change.
std::string NsisUntilNotRunning(const InstallerSpec& spec, const std::string& program, const std::string& label) {
  std::string s;
  s += "  " + label + ":\n";
  s += "  StrCpy $2 " + Nsis(spec.appId) + "\n";
  s += "  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w r2) p .r1'\n";
  s += "  StrCmp $1 0 " + label + "_no_mutex\n";
  s += "  System::Call 'kernel32::CloseHandle(p r1)'\n  Goto " + label + "_running\n";
  s += "  " + label + "_no_mutex:\n";
  s += "  IfFileExists " + program + " 0 " + label + "_free\n";
  s += "  ClearErrors\n  FileOpen $0 " + program + " a\n";
  s += "  IfErrors 0 " + label + "_writable\n";
  s += "  " + label + "_running:\n";
  s += "  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION " +
       Nsis(spec.appName + " is running. Close it, then choose Retry.") + " /SD IDCANCEL IDRETRY " + label + "\n";
  s += "  SetErrorLevel 2\n  Quit\n";
  s += "  " + label + "_writable:\n  FileClose $0\n";
  s += "  " + label + "_free:\n";
  return s;
}
}  // namespace

std::string NsisScript(const InstallerSpec& spec) {
  const TShellApp app = ShellAppOf(spec);
  const std::string program = NsisAfter("$INSTDIR\\", spec.programName);
  const std::string shortcut = NsisAfter("$SMPROGRAMS\\", InstallFolderName(spec) + ".lnk");
  const std::string uninstallKey = Nsis(UninstallKey(spec));
  std::string s;
  s += "; Per-user setup of " + spec.appName + ", made by vantrel-pack.\n";
  s += "Unicode true\nTarget amd64-unicode\nRequestExecutionLevel user\nSetCompressor /SOLID lzma\n";
  s += "ManifestDPIAware true\n";
  s += "!include FileFunc.nsh\n";
  s += "Name " + Nsis(spec.appName) + "\n";
  s += "OutFile " + Nsis(spec.outputPath) + "\n";
  s += "InstallDir " + NsisAfter("$LOCALAPPDATA\\Programs\\", InstallFolderName(spec)) + "\n";
  // An installed version's folder is where an update goes.
  s += "InstallDirRegKey HKCU " + uninstallKey + " \"InstallLocation\"\n";
  if (!spec.iconPath.empty()) {
    s += "Icon " + Nsis(spec.iconPath) + "\nUninstallIcon " + Nsis(spec.iconPath) + "\n";
  }
  s += "Page directory\nPage instfiles\nUninstPage uninstConfirm\nUninstPage instfiles\n\n";

  s += "Section\n  SetShellVarContext current\n  SetOutPath \"$INSTDIR\"\n";
  s += NsisUntilNotRunning(spec, program, "vtl_program_free");
  s += "  ClearErrors\n  File " + Nsis("/oname=" + spec.programName) + " " + Nsis(spec.programFile) + "\n";
  s += "  IfErrors 0 +3\n  SetErrorLevel 2\n  Quit\n";
  s += "  WriteUninstaller \"$INSTDIR\\Uninstall.exe\"\n";
  s += "  CreateShortcut " + shortcut + " " + program + " \"\" " + program + " 0\n";
  int label = 0;
  for (const ustring& scheme : app.associations.linkSchemes) {
    // A scheme another program registered stays its own.
    const std::string key = Nsis(ClassesKey(scheme));
    const std::string take = "vtl_scheme_" + std::to_string(++label), done = "vtl_scheme_done_" + std::to_string(label);
    s += "  ReadRegStr $0 HKCU " + key + " " + Nsis(Utf16ToUtf8(kSchemeOwnerValue)) + "\n";
    s += "  StrCmp $0 " + Nsis(spec.appId) + " " + take + "\n";
    s += "  ReadRegStr $0 HKCU " + Nsis(ClassesKey(scheme + u"\\shell\\open\\command")) + " \"\"\n";
    s += "  StrCmp $0 \"\" " + take + "\n";
    s += "  DetailPrint " + Nsis("The link scheme " + Utf16ToUtf8(scheme) + " belongs to another program.") + "\n";
    s += "  Goto " + done + "\n  " + take + ":\n";
    AddNsisRows(s, LinkSchemeRows(app, scheme), spec, label);
    s += "  " + done + ":\n";
  }
  for (const ustring& type : app.associations.fileTypes) AddNsisRows(s, FileTypeRows(app, type), spec, label);
  const std::pair<const char*, std::string> entry[] = {
      {"DisplayName", Nsis(spec.appName)},
      {"DisplayVersion", Nsis(spec.version)},
      {"Publisher", Nsis(spec.publisher)},
      {"DisplayIcon", NsisAfter("$INSTDIR\\", spec.programName + ",0")},
      {"InstallLocation", "\"$INSTDIR\""},
      {"UninstallString", "\"$\\\"$INSTDIR\\Uninstall.exe$\\\"\""},
      {"QuietUninstallString", "\"$\\\"$INSTDIR\\Uninstall.exe$\\\" /S\""},
  };
  for (const auto& [name, value] : entry)
    s += "  WriteRegStr HKCU " + uninstallKey + " \"" + name + "\" " + value + "\n";
  s += "  WriteRegDWORD HKCU " + uninstallKey + " \"NoModify\" 1\n";
  s += "  WriteRegDWORD HKCU " + uninstallKey + " \"NoRepair\" 1\n";
  s += "  ${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2\n";
  s += "  WriteRegDWORD HKCU " + uninstallKey + " \"EstimatedSize\" $0\n";
  s += "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n";
  s += "SectionEnd\n\n";

  s += "Section \"Uninstall\"\n  SetShellVarContext current\n";
  s += NsisUntilNotRunning(spec, program, "vtl_program_free");
  for (const ustring& scheme : app.associations.linkSchemes) {
    const std::string keep = "vtl_keep_" + std::to_string(++label);
    s += "  ReadRegStr $0 HKCU " + Nsis(ClassesKey(scheme)) + " " + Nsis(Utf16ToUtf8(kSchemeOwnerValue)) + "\n";
    s += "  StrCmp $0 " + Nsis(spec.appId) + " 0 " + keep + "\n";
    s += "  DeleteRegKey HKCU " + Nsis(ClassesKey(scheme)) + "\n  " + keep + ":\n";
  }
  for (const ustring& type : app.associations.fileTypes) {
    const std::string progId = Utf16ToUtf8(FileTypeProgId(app.appId, type));
    const std::string typeKey = Nsis(ClassesKey(type)), withKey = Nsis(ClassesKey(type + u"\\OpenWithProgids"));
    const std::string keep = "vtl_keep_" + std::to_string(++label);
    s += "  DeleteRegKey HKCU " + Nsis(ClassesKey(Utf8ToUtf16(progId))) + "\n";
    s += "  DeleteRegValue HKCU " + withKey + " " + Nsis(progId) + "\n";
    s += "  DeleteRegKey /ifempty HKCU " + withKey + "\n";
    s += "  ReadRegStr $0 HKCU " + typeKey + " \"\"\n";
    s += "  StrCmp $0 " + Nsis(progId) + " 0 " + keep + "\n";
    s += "  DeleteRegValue HKCU " + typeKey + " \"\"\n  " + keep + ":\n";
    s += "  DeleteRegKey /ifempty HKCU " + typeKey + "\n";
  }
  s += "  Delete " + shortcut + "\n";
  s += "  Delete " + program + "\n  Delete \"$INSTDIR\\Uninstall.exe\"\n  RMDir \"$INSTDIR\"\n";
  s += "  DeleteRegKey HKCU " + uninstallKey + "\n";
  // The program it removes no longer starts at login (vtl.autostart).
  s += "  DeleteRegValue HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Run\" " + Nsis(spec.appId) + "\n";
  // The app's data stays unless asked for: /REMOVEDATA, or yes to the
  // question an uninstall with a window asks.
  const std::string dataFolder = NsisAfter("$LOCALAPPDATA\\", spec.appId);
  s += "  ${un.GetParameters} $R0\n  ClearErrors\n  ${un.GetOptions} $R0 \"/REMOVEDATA\" $R1\n";
  s += "  IfErrors 0 vtl_remove_data\n";
  s += "  MessageBox MB_YESNO|MB_DEFBUTTON2 " +
       Nsis("Also remove the data of " + spec.appName + " (its settings and stored files)?") +
       " /SD IDNO IDYES vtl_remove_data\n";
  s += "  Goto vtl_data_done\n  vtl_remove_data:\n  RMDir /r " + dataFolder + "\n  vtl_data_done:\n";
  s += "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n";
  s += "SectionEnd\n";
  return s;
}

namespace {
// One registration guarded by MsiKeyAction: its key, the property that
// stands for it in the MSI, and the searches its condition reads.
struct MsiGuard {
  ustring key;  // relative to Software\Classes
  MsiKeyAction action;
  std::vector<std::pair<std::string, TRegistryRow>> searches;  // property, value searched
  bool wholeScheme;                                            // every row below `key`; else only its default value
  std::pair<std::string, std::string> compared;                // a property the condition compares with, and its value
};

std::vector<MsiGuard> MsiGuards(const InstallerSpec& spec) {
  std::vector<MsiGuard> guards;
  int n = 0;
  const auto target = [](const ustring& key) { return MsiFormatted(ClassesKey(key)); };
  for (const ustring& scheme : spec.associations.linkSchemes) {
    const std::string i = std::to_string(++n);
    // Free when it names this app as its owner, or no program opens it.
    guards.push_back(
        {scheme,
         {"VtlKey" + i, "VTLKEY" + i, target(scheme), "VTLOWNER" + i + " = VTLAPP" + i + " OR NOT VTLCOMMAND" + i},
         {{"VTLOWNER" + i, {scheme, kSchemeOwnerValue, u""}},
          {"VTLCOMMAND" + i, {scheme + u"\\shell\\open\\command", u"", u""}}},
         true,
         {"VTLAPP" + i, spec.appId}});
  }
  for (const ustring& type : spec.associations.fileTypes) {
    const std::string i = std::to_string(++n);
    // Free when no program is its default, or this app is.
    guards.push_back(
        {type,
         {"VtlKey" + i, "VTLKEY" + i, target(type), "NOT VTLDEFAULT" + i + " OR VTLDEFAULT" + i + " = VTLPROGID" + i},
         {{"VTLDEFAULT" + i, {type, u"", u""}}},
         false,
         {"VTLPROGID" + i, Utf16ToUtf8(FileTypeProgId(Utf8ToUtf16(spec.appId), type))}});
  }
  return guards;
}
}  // namespace

std::vector<MsiKeyAction> MsiKeyActions(const InstallerSpec& spec) {
  std::vector<MsiKeyAction> actions;
  for (const MsiGuard& guard : MsiGuards(spec)) actions.push_back(guard.action);
  return actions;
}

std::vector<std::string> MsiUninstallQueries() {
  return {
      "INSERT INTO Directory (Directory, Directory_Parent, DefaultDir) VALUES ('System64Folder', 'TARGETDIR', '.')",
      // 34: a program in a folder of the package's; +64: the uninstall goes
      // on when there was nothing to remove.
      "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('VtlRemoveAutostart', 98, 'System64Folder', "
      "'\"[System64Folder]reg.exe\" delete \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" /v "
      "\"[VTLAPPID]\" /f')",
      // After InstallInitialize (1500), before anything is removed.
      "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('VtlRemoveAutostart', "
      "'REMOVE=\"ALL\" AND NOT UPGRADINGPRODUCTCODE', 1550)",
  };
}

std::string WixSource(const InstallerSpec& spec) {
  const TShellApp app = ShellAppOf(spec);
  const std::string program = "[INSTALLDIR]" + MsiFormatted(spec.programName);
  auto Guid = [&](const std::string& part) { return StableGuid(spec.appId + "/" + part); };
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  s += "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n";
  s += "  <Product Id=\"*\" Name=\"" + Xml(spec.appName) + "\" Language=\"1033\" Version=\"" + Xml(spec.version) +
       "\" Manufacturer=\"" + Xml(spec.publisher.empty() ? spec.appName : spec.publisher) + "\" UpgradeCode=\"" +
       Guid("upgrade") + "\">\n";
  s += "    <Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perUser\"/>\n";
  // A newer package replaces an installed older one: one entry, same folder.
  s += "    <MajorUpgrade DowngradeErrorMessage=\"A newer version of " + Xml(spec.appName) +
       " is installed already.\"/>\n";
  s += "    <Media Id=\"1\" Cabinet=\"app.cab\" EmbedCab=\"yes\"/>\n";
  // The icon of the shortcut and of the installed programs' entry: an icon
  // file when there is one (the program itself would be stored twice).
  const std::string iconId = spec.iconPath.empty() ? "AppIcon.exe" : "AppIcon.ico";
  s += "    <Icon Id=\"" + iconId + "\" SourceFile=\"" + Xml(spec.iconPath.empty() ? spec.programFile : spec.iconPath) +
       "\"/>\n";
  s += "    <Property Id=\"ARPPRODUCTICON\" Value=\"" + iconId + "\"/>\n";
  s += "    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>\n    <Property Id=\"ARPNOREPAIR\" Value=\"1\"/>\n";
  // What the uninstall's removal of the start at login names (MsiUninstallActions).
  s += "    <Property Id=\"VTLAPPID\" Value=\"" + Xml(spec.appId) + "\"/>\n";
  const std::vector<MsiGuard> guards = MsiGuards(spec);
  for (const MsiGuard& guard : guards) {
    // Until the action finds the key free: a place of the app's own.
    s += "    <Property Id=\"" + guard.action.property + "\" Value=\"" +
         Xml("Software\\Vantrel\\" + spec.appId + "\\Taken\\" + Utf16ToUtf8(guard.key)) + "\"/>\n";
    s += "    <Property Id=\"" + guard.compared.first + "\" Value=\"" + Xml(guard.compared.second) + "\"/>\n";
    for (const auto& [property, searched] : guard.searches) {
      s += "    <Property Id=\"" + property + "\">\n      <RegistrySearch Id=\"" + property +
           "\" Root=\"HKCU\" Key=\"" + Xml(ClassesKey(searched.key)) + "\" Name=\"" + Xml(Utf16ToUtf8(searched.name)) +
           "\" Type=\"raw\"/>\n    </Property>\n";
    }
  }
  // The key a row is written to: a guarded key through its property.
  const auto rowKey = [&](const TRegistryRow& row) {
    for (const MsiGuard& guard : guards) {
      const bool below = row.key.size() > guard.key.size() && row.key.compare(0, guard.key.size(), guard.key) == 0 &&
                         row.key[guard.key.size()] == u'\\';
      if ((guard.wholeScheme && (row.key == guard.key || below)) ||
          (!guard.wholeScheme && row.onlyIfFree && row.key == guard.key)) {
        return "[" + guard.action.property + "]" + Utf16ToUtf8(row.key.substr(guard.key.size()));
      }
    }
    return ClassesKey(row.key);
  };
  s += "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
  s += "      <Directory Id=\"LocalAppDataFolder\">\n";
  s += "        <Directory Id=\"ProgramsFolder\" Name=\"Programs\">\n";
  s += "          <Directory Id=\"INSTALLDIR\" Name=\"" + Xml(InstallFolderName(spec)) + "\">\n";
  s += "            <Component Id=\"Program\" Guid=\"" + Guid("program") + "\" Win64=\"yes\">\n";
  s += "              <File Id=\"Program\" Name=\"" + Xml(spec.programName) + "\" Source=\"" + Xml(spec.programFile) +
       "\"/>\n";
  // Per-user components keep their key path in the user's registry.
  s += "              <RegistryValue Root=\"HKCU\" Key=\"Software\\Vantrel\\" + Xml(spec.appId) +
       "\" Name=\"InstallLocation\" Type=\"string\" Value=\"[INSTALLDIR]\" KeyPath=\"yes\"/>\n";
  for (const TRegistryRow& row : RegistrationRows(app)) {
    const std::string value = ReplaceAll(MsiFormatted(Utf16ToUtf8(row.data)), std::string(1, kProgramMark), program);
    s += "              <RegistryValue Root=\"HKCU\" Key=\"" + Xml(rowKey(row)) + "\"" +
         (row.name.empty() ? "" : " Name=\"" + Xml(Utf16ToUtf8(row.name)) + "\"") + " Type=\"string\" Value=\"" +
         Xml(value) + "\"/>\n";
  }
  s += "              <RemoveFolder Id=\"RemoveInstallDir\" On=\"uninstall\"/>\n";
  s += "            </Component>\n          </Directory>\n        </Directory>\n      </Directory>\n";
  s += "      <Directory Id=\"ProgramMenuFolder\">\n";
  s += "        <Component Id=\"Shortcut\" Guid=\"" + Guid("shortcut") + "\" Win64=\"yes\">\n";
  s += "          <Shortcut Id=\"Shortcut\" Name=\"" + Xml(InstallFolderName(spec)) + "\" Target=\"" + Xml(program) +
       "\" WorkingDirectory=\"INSTALLDIR\" Icon=\"" + iconId + "\"/>\n";
  s += "          <RegistryValue Root=\"HKCU\" Key=\"Software\\Vantrel\\" + Xml(spec.appId) +
       "\" Name=\"Shortcut\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n";
  s += "        </Component>\n      </Directory>\n    </Directory>\n";
  s += "    <Feature Id=\"Main\" Level=\"1\">\n      <ComponentRef Id=\"Program\"/>\n"
       "      <ComponentRef Id=\"Shortcut\"/>\n    </Feature>\n";
  s += "  </Product>\n</Wix>\n";
  return s;
}

}  // namespace vantrel::pack
