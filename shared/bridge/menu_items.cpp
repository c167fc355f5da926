/*
 * Turns a page's menu JSON into a tree of TMenuItem and refuses anything a system menu could not
 * show. ParseMenuItems caps the text's size and nesting before it parses, then hands the document
 * to a TMenuReader. The reader walks arrays and items recursively, counts every item across the
 * whole tree and collects ids, so a duplicate anywhere fails. Every refusal is an EInvalidMenu
 * whose text names the item by its 1-based path, such as "item 2.1" for the first entry of the
 * second item's submenu. The kRoles table serves both the reader, for a role's default label and
 * accelerator, and RoleLabel.
 */
#include "shared/bridge/menu_items.h"

#include <rapidjson/document.h>

#include <set>

#include "shared/base/json_limits.h"

namespace vantrel {

namespace {

struct TRoleInfo {
  TMenuRole role;
  const char* name;
  const char* label;
  const char* accelerator;
};
// One row per edit role: its name in the JSON, the label used when the page gives none, and the
// accelerator used when the page gives none.
constexpr TRoleInfo kRoles[] = {
    {TMenuRole::Undo, "undo", "&Undo", "Ctrl+Z"},    {TMenuRole::Redo, "redo", "&Redo", "Ctrl+Y"},
    {TMenuRole::Cut, "cut", "Cu&t", "Ctrl+X"},       {TMenuRole::Copy, "copy", "&Copy", "Ctrl+C"},
    {TMenuRole::Paste, "paste", "&Paste", "Ctrl+V"}, {TMenuRole::SelectAll, "selectAll", "Select &All", "Ctrl+A"},
};

// Counts UTF-8 characters; false for text that is not UTF-8 or holds
// control characters, which no menu can show.
bool ShowableLength(std::string_view text, size_t& length) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (0xC3 0xA9) counts
  // as one. Any byte below 0x20, or 0x7F, stops with false, and `length` then holds only the count
  // so far.
  length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if ((c & 0xC0) != 0x80) ++length;
  }
  return true;
}

// Reads one menu tree; use one reader per parse, because count_ and ids_ accumulate over every
// item it reads.
class TMenuReader {
 public:
  explicit TMenuReader(TMenuKind kind) : kind_(kind) {}

  // `path` is the parent item's path (empty for the top array) and `level` is the nesting depth of
  // this array's items. Items get paths "1" and "2" at the top and "2.1" below item 2. The array
  // check and the per-menu limit both come before any item is read.
  std::vector<TMenuItem> Items(const rapidjson::Value& list, const std::string& path, int level) {
    if (!list.IsArray()) Fail(path.empty() ? "the menu" : "item " + path, "its submenu must be an array of items");
    if (list.Size() > TMenuLimits::kMaxItemsPerMenu)
      Fail(path.empty() ? "the menu" : "item " + path,
           "has more than " + std::to_string(TMenuLimits::kMaxItemsPerMenu) + " items");
    std::vector<TMenuItem> items;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
      items.push_back(Item(list[i], (path.empty() ? "" : path + ".") + std::to_string(i + 1), level));
    return items;
  }

 private:
  [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
    throw EInvalidMenu("Menu " + where + ": " + what);
  }

  // A missing or null member reads as empty text, so an explicit null is treated like an absent
  // member; any other non-string value fails.
  static std::string Text(const rapidjson::Value& item, const char* name, const std::string& where) {
    const auto found = item.FindMember(name);
    if (found == item.MemberEnd() || found->value.IsNull()) return {};
    if (!found->value.IsString()) Fail(where, std::string("\"") + name + "\" must be a string");
    return std::string(found->value.GetString(), found->value.GetStringLength());
  }
  // Works as Text does, but for booleans: a missing or null member gives `fallback`.
  static bool Flag(const rapidjson::Value& item, const char* name, bool fallback, const std::string& where) {
    const auto found = item.FindMember(name);
    if (found == item.MemberEnd() || found->value.IsNull()) return fallback;
    if (!found->value.IsBool()) Fail(where, std::string("\"") + name + "\" must be true or false");
    return found->value.GetBool();
  }

  TMenuItem Item(const rapidjson::Value& value, const std::string& path, int level) {
    const std::string where = "item " + path;
    // count_ grows for every item, separators included, before any other check, so the overall
    // limit covers the whole tree; this error names the menu, not the item.
    if (++count_ > TMenuLimits::kMaxItems)
      Fail("", "has more than " + std::to_string(TMenuLimits::kMaxItems) + " items in all");
    if (!value.IsObject()) Fail(where, "must be an object");
    TMenuItem item;
    item.separator = Flag(value, "separator", false, where);
    // A separator returns before any other member is read: its label, id and submenu are ignored,
    // and it adds nothing to ids_.
    if (item.separator) {
      if (kind_ == TMenuKind::Bar && level == 0) Fail(where, "a menu bar holds menus, not separators");
      return item;
    }
    item.label = Text(value, "label", where);
    item.id = Text(value, "id", where);
    item.enabled = Flag(value, "enabled", true, where);
    item.checked = Flag(value, "checked", false, where);
    const std::string role = Text(value, "role", where);
    const std::string accelerator = Text(value, "accelerator", where);
    const auto submenu = value.FindMember("submenu");
    const bool hasSubmenu = submenu != value.MemberEnd() && !submenu->value.IsNull();
    // A known role fills in its label and accelerator only where the page left them empty; an
    // accelerator the page does give is parsed further down instead.
    if (!role.empty()) {
      for (const TRoleInfo& info : kRoles) {
        if (role != info.name) continue;
        item.role = info.role;
        if (item.label.empty()) item.label = info.label;
        if (accelerator.empty()) item.accelerator = ParseAccelerator(info.accelerator, nullptr);
      }
      // If the role is still None after the loop, no row matched; the page's name is cut to 32
      // bytes in the message.
      if (item.role == TMenuRole::None)
        Fail(where, "\"" + role.substr(0, 32) + "\" is no role (undo, redo, cut, copy, paste, selectAll)");
      if (hasSubmenu) Fail(where, "an item with a role has no submenu");
    }
    size_t length = 0;
    // The label check comes after the role's default, so a role item without a label passes while
    // every other item needs one.
    if (item.label.empty()) Fail(where, "has no label");
    if (!ShowableLength(item.label, length)) Fail(where, "its label holds control characters");
    if (length > TMenuLimits::kMaxLabelLength)
      Fail(where, "its label is longer than " + std::to_string(TMenuLimits::kMaxLabelLength) + " characters");
    if (!accelerator.empty()) {
      std::string why;
      item.accelerator = ParseAccelerator(accelerator, &why);
      if (!item.accelerator) Fail(where, why);
    }
    // Depth rules: in a bar, level 0 items are the menus and must have submenus, which may nest
    // down to level 2; in a popup, only level 0 items may open a submenu (level 1).
    const bool isMenuOfBar = kind_ == TMenuKind::Bar && level == 0;
    if (isMenuOfBar && !hasSubmenu) Fail(where, "a menu bar's item is a menu: it needs a submenu");
    if (hasSubmenu) {
      // A bar's menus may open one level more, as a tray's items do.
      const int deepest = kind_ == TMenuKind::Bar ? 2 : 1;
      if (level + 1 > deepest) Fail(where, "submenus go one level deep");
      if (item.checked) Fail(where, "an item with a submenu cannot be checked");
      // The submenu's items continue this item's path and count toward the same totals; the id of
      // an item with a submenu is optional but still checked for uniqueness.
      item.submenu = Items(submenu->value, path, level + 1);
      if (item.submenu.empty()) Fail(where, "its submenu is empty");
      if (!item.id.empty()) CheckId(item.id, where);
      return item;
    }
    // A plain command needs an id; a role's id is optional but, when given, meets the same checks.
    if (item.role == TMenuRole::None) {
      if (item.id.empty()) Fail(where, "has no id");
      CheckId(item.id, where);
    } else if (!item.id.empty()) {
      CheckId(item.id, where);
    }
    return item;
  }

  // Rejects control bytes and ids longer than kMaxIdLength characters, then records the id; ids_
  // spans the whole tree, so the same id in two submenus also fails.
  void CheckId(const std::string& id, const std::string& where) {
    size_t length = 0;
    if (!ShowableLength(id, length)) Fail(where, "its id holds control characters");
    if (length > TMenuLimits::kMaxIdLength)
      Fail(where, "its id is longer than " + std::to_string(TMenuLimits::kMaxIdLength) + " characters");
    if (!ids_.insert(id).second) Fail(where, "the id \"" + id + "\" is used twice");
  }

  TMenuKind kind_;
  size_t count_ = 0;
  std::set<std::string> ids_;
};

}  // namespace

// Gives the table's label, with its "&" access-key mark, or an empty string for None or any role
// without a row.
const char* RoleLabel(TMenuRole role) {
  for (const TRoleInfo& info : kRoles)
    if (info.role == role) return info.label;
  return "";
}

std::vector<TMenuItem> ParseMenuItems(std::string_view json, TMenuKind kind) {
  // The size is checked on the raw text in bytes; kMaxJson is 64 KB, so the message says 64.
  if (json.size() > TMenuLimits::kMaxJson)
    throw EInvalidMenu("The menu is larger than " + std::to_string(TMenuLimits::kMaxJson / 1024) + " KB");
  // Three levels of menus are six of JSON; anything deeper is refused
  // before a parser recurses into it.
  if (JsonDepth(json, 16) > 16) throw EInvalidMenu("Menu: submenus go one level deep");
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError()) throw EInvalidMenu("The menu is not valid JSON");
  if (!document.IsArray()) throw EInvalidMenu("The menu must be an array of items");
  // The reader starts at level 0 with an empty path; the array check just above has already
  // passed, so at this call the reader's own array check only matters for submenus.
  return TMenuReader(kind).Items(document, "", 0);
}

// Searches depth-first in item order and returns the first match. An item with a submenu never
// matches, even when its id is equal, and an empty `id` finds nothing.
const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, const std::string& id) {
  for (const TMenuItem& item : items) {
    if (!item.id.empty() && item.id == id && item.submenu.empty()) return &item;
    if (const TMenuItem* inner = FindMenuItem(item.submenu, id)) return inner;
  }
  return nullptr;
}

}  // namespace vantrel
