/*
 * Maps bridge functions to the permission groups a page needs for them, and reads the Allow list
 * that grants those groups. kGuarded gives each guarded function its group and its page name; any
 * function it lacks belongs to Always, which every list allows. TAllowList::Parse turns
 * comma-separated group names into bits, one per group, and Allows tests them. RefusalText builds
 * the message for a group the list does not grant.
 */
#include "shared/bridge/permissions.h"

#include "shared/base/str_utils.h"
#include "shared/base/text_file.h"

namespace vantrel {

namespace {
struct TGroupInfo {
  TPermissionGroup group;
  const char* name;
};
constexpr TGroupInfo kGroups[] = {
    {TPermissionGroup::FilesRead, "files.read"}, {TPermissionGroup::FilesWrite, "files.write"},
    {TPermissionGroup::Shell, "shell"},          {TPermissionGroup::Window, "window"},
    {TPermissionGroup::Clipboard, "clipboard"},  {TPermissionGroup::Store, "store"},
};

struct TFunctionInfo {
  TBridgeFunction function;
  TPermissionGroup group;
  const char* pageName;
};
using F = TBridgeFunction;
using G = TPermissionGroup;
// The functions that need a group, with the names pages call them by.
constexpr TFunctionInfo kGuarded[] = {
    {F::ReadTextFile, G::FilesRead, "vtl.files.readTextFile"},
    {F::Stat, G::FilesRead, "vtl.files.stat"},
    {F::ListDir, G::FilesRead, "vtl.folders.listDir"},
    {F::AppendTextFile, G::FilesWrite, "vtl.files.appendTextFile"},
    {F::FileCopy, G::FilesWrite, "vtl.files.copyFile"},
    {F::FileMove, G::FilesWrite, "vtl.files.moveFile"},
    {F::CreateDir, G::FilesWrite, "vtl.folders.createDir"},
    {F::WindowGetTitle, G::Window, "vtl.window.getTitle"},
    {F::WindowSetTitle, G::Window, "vtl.window.setTitle"},
    {F::WindowGetBounds, G::Window, "vtl.window.getBounds"},
    {F::WindowSetBounds, G::Window, "vtl.window.setBounds"},
    {F::WindowMinimize, G::Window, "vtl.window.minimize"},
    {F::WindowMaximize, G::Window, "vtl.window.maximize"},
    {F::WindowRestore, G::Window, "vtl.window.restore"},
    {F::WindowSetAlwaysOnTop, G::Window, "vtl.window.setAlwaysOnTop"},
    {F::ShellOpenExternal, G::Shell, "vtl.shell.openExternal"},
    {F::ShellOpenPath, G::Shell, "vtl.shell.openPath"},
    {F::ShellShowInFolder, G::Shell, "vtl.shell.showInFolder"},
    {F::ClipboardReadText, G::Clipboard, "vtl.clipboard.readText"},
    {F::ClipboardWriteText, G::Clipboard, "vtl.clipboard.writeText"},
    {F::StoreGet, G::Store, "vtl.store.get"},
    {F::StoreSet, G::Store, "vtl.store.set"},
    {F::StoreDelete, G::Store, "vtl.store.delete"},
    {F::StoreKeys, G::Store, "vtl.store.keys"},
};

// Each group's enum value is its bit index, so every group's value must stay below the bit width
// of unsigned.
unsigned BitOf(TPermissionGroup group) { return 1u << static_cast<unsigned>(group); }
}  // namespace

TPermissionGroup GroupOf(TBridgeFunction function) {
  for (const auto& info : kGuarded)
    if (info.function == function) return info.group;
  // Any function without a row, such as GetAppDataDir, needs no permission.
  return TPermissionGroup::Always;
}

const char* GroupName(TPermissionGroup group) {
  for (const auto& info : kGroups)
    if (info.group == group) return info.name;
  // Always, or any group without a row, gives "", which RefusalText would quote as it is.
  return "";
}

std::optional<TPermissionGroup> GroupNamed(const ustring& name) {
  // Names match case-insensitively, so "Files.Read" finds files.read.
  const std::string wanted = AsciiLower(Utf16ToUtf8(name));
  for (const auto& info : kGroups)
    if (wanted == info.name) return info.group;
  return std::nullopt;
}

std::vector<std::string> PageNamesOf(TPermissionGroup group) {
  std::vector<std::string> names;
  // Page names come back in table order.
  for (const auto& info : kGuarded)
    if (info.group == group) names.emplace_back(info.pageName);
  return names;
}

TAllowList TAllowList::Parse(const ustring& text, std::vector<ustring>* unknownNames) {
  TAllowList list;
  for (const ustring& item : TStrUtils::ExplodeStrings(u",", text)) {
    // Each item is trimmed with TrimControls and items left empty are skipped, so ",," and a
    // trailing comma add nothing; a repeated name sets the same bit again.
    const ustring name(TrimControls(item));
    if (name.empty()) continue;
    if (const auto group = GroupNamed(name)) {
      list.bits_ |= BitOf(*group);
    } else if (unknownNames) {
      unknownNames->push_back(name);
    }
  }
  return list;
}

bool TAllowList::Allows(TPermissionGroup group) const {
  // Always passes even for an empty list.
  return group == TPermissionGroup::Always || (bits_ & BitOf(group)) != 0;
}

ustring RefusalText(TPermissionGroup group) {
  return u"Not allowed: the application's vtl.ini does not list \"" + Utf8ToUtf16(GroupName(group)) +
         u"\" in the Allow key of [App].";
}

}  // namespace vantrel
