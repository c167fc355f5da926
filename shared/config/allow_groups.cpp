/*
 * Maps permission groups to their Allow-key names, and page calls to the group that guards them,
 * through two constant tables searched linearly. It also turns the Allow key's text into a bit
 * set. kGroups lists the grantable groups in the order GrantableGroups returns them. kGuarded
 * lists each guarded page name once, and a name absent from it needs no group. TAllowList keeps
 * one bit per group, as BitOf gives it.
 */
#include "shared/config/allow_groups.h"

#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"

namespace vantrel {

namespace {
struct TGroupInfo {
  TPermissionGroup group;
  const char* name;
};
// Always has no entry here, which is why GroupName gives "" for it and GroupNamed never yields it.
constexpr TGroupInfo kGroups[] = {
    {TPermissionGroup::FilesRead, "files.read"},
    {TPermissionGroup::FilesWrite, "files.write"},
    {TPermissionGroup::Shell, "shell"},
    {TPermissionGroup::Window, "window"},
    {TPermissionGroup::Clipboard, "clipboard"},
    {TPermissionGroup::Store, "store"},
    {TPermissionGroup::Updater, "updater"},
    {TPermissionGroup::Tray, "tray"},
    {TPermissionGroup::Menu, "menu"},
    {TPermissionGroup::Notifications, "notifications"},
    {TPermissionGroup::Shortcuts, "shortcuts"},
    {TPermissionGroup::Autostart, "autostart"},
};

struct TCallInfo {
  const char* pageName;
  TPermissionGroup group;
};
using G = TPermissionGroup;
// The calls that need a group, by the names pages call them.
constexpr TCallInfo kGuarded[] = {
    {"vtl.files.readTextFile", G::FilesRead},
    {"vtl.files.readFile", G::FilesRead},
    {"vtl.files.writeFile", G::FilesWrite},
    {"vtl.files.stat", G::FilesRead},
    {"vtl.folders.listDir", G::FilesRead},
    {"vtl.files.appendTextFile", G::FilesWrite},
    {"vtl.files.copyFile", G::FilesWrite},
    {"vtl.files.moveFile", G::FilesWrite},
    {"vtl.folders.createDir", G::FilesWrite},
    {"vtl.window.getTitle", G::Window},
    {"vtl.window.setTitle", G::Window},
    {"vtl.window.getBounds", G::Window},
    {"vtl.window.setBounds", G::Window},
    {"vtl.window.minimize", G::Window},
    {"vtl.window.maximize", G::Window},
    {"vtl.window.restore", G::Window},
    {"vtl.window.setAlwaysOnTop", G::Window},
    {"vtl.window.hide", G::Window},
    {"vtl.window.show", G::Window},
    {"vtl.shell.openExternal", G::Shell},
    {"vtl.shell.openPath", G::Shell},
    {"vtl.shell.showInFolder", G::Shell},
    {"vtl.clipboard.readText", G::Clipboard},
    {"vtl.clipboard.writeText", G::Clipboard},
    {"vtl.store.get", G::Store},
    {"vtl.store.set", G::Store},
    {"vtl.store.delete", G::Store},
    {"vtl.store.keys", G::Store},
    {"vtl.updater.check", G::Updater},
    {"vtl.updater.install", G::Updater},
    {"vtl.updater.restartLater", G::Updater},
    {"vtl.updater.lastResult", G::Updater},
    {"vtl.tray.show", G::Tray},
    {"vtl.tray.hide", G::Tray},
    {"vtl.tray.isSupported", G::Tray},
    {"vtl.menu.setWindowMenu", G::Menu},
    {"vtl.menu.popup", G::Menu},
    {"vtl.menu.isSupported", G::Menu},
    {"vtl.notifications.show", G::Notifications},
    {"vtl.notifications.isSupported", G::Notifications},
    {"vtl.shortcuts.register", G::Shortcuts},
    {"vtl.shortcuts.unregister", G::Shortcuts},
    {"vtl.shortcuts.unregisterAll", G::Shortcuts},
    {"vtl.shortcuts.isSupported", G::Shortcuts},
    {"vtl.autostart.enable", G::Autostart},
    {"vtl.autostart.disable", G::Autostart},
    {"vtl.autostart.isEnabled", G::Autostart},
    {"vtl.autostart.isSupported", G::Autostart},
};

// The enumerator's value is the bit position: FilesRead (1) is 0x2 and Autostart (12) is 0x1000;
// Always (0) would be bit 0 but Parse never sets it.
unsigned BitOf(TPermissionGroup group) { return 1u << static_cast<unsigned>(group); }
}  // namespace

std::vector<TPermissionGroup> GrantableGroups() {
  std::vector<TPermissionGroup> groups;
  for (const auto& info : kGroups) groups.push_back(info.group);
  return groups;
}

TPermissionGroup GroupOfPageName(const std::string& pageName) {
  // A linear pass over kGuarded; the comparison is exact, so letter case matters for page names.
  for (const auto& info : kGuarded)
    if (pageName == info.pageName) return info.group;
  return TPermissionGroup::Always;
}

const char* GroupName(TPermissionGroup group) {
  for (const auto& info : kGroups)
    if (info.group == group) return info.name;
  return "";
}

std::optional<TPermissionGroup> GroupNamed(const ustring& name) {
  // Lowered before comparing, so "Files.Read" finds FilesRead.
  const std::string wanted = AsciiLower(Utf16ToUtf8(name));
  for (const auto& info : kGroups)
    if (wanted == info.name) return info.group;
  return std::nullopt;
}

std::vector<std::string> PageNamesOf(TPermissionGroup group) {
  std::vector<std::string> names;
  // Names come in kGuarded's order; a group with no guarded calls, such as Always, gives an empty
  // list.
  for (const auto& info : kGuarded)
    if (info.group == group) names.emplace_back(info.pageName);
  return names;
}

TAllowList TAllowList::Parse(const ustring& text, std::vector<ustring>* unknownNames) {
  TAllowList list;
  // A repeated name just sets the same bit again; unknown names are reported as written, before
  // lowering.
  for (const ustring& name : TStrUtils::ListItems(u",", text)) {
    if (const auto group = GroupNamed(name)) {
      list.bits_ |= BitOf(*group);
    } else if (unknownNames) {
      unknownNames->push_back(name);
    }
  }
  return list;
}

bool TAllowList::Allows(TPermissionGroup group) const {
  // Always passes without a bit, so an empty Allow key still permits every call that no group
  // guards.
  return group == TPermissionGroup::Always || (bits_ & BitOf(group)) != 0;
}

ustring RefusalText(TPermissionGroup group) {
  // E.g. Shell gives: Not allowed: the application's vtl.ini does not list "shell" in the Allow
  // key of [App].
  return u"Not allowed: the application's vtl.ini does not list \"" + Utf8ToUtf16(GroupName(group)) +
         u"\" in the Allow key of [App].";
}

}  // namespace vantrel
