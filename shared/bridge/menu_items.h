#pragma once
// The menus a page describes (a tray's menu, the window's menu bar, a
// context menu), read from the JSON it sends and checked before any system
// menu is made of them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/errors.h"
#include "shared/bridge/accelerator.h"

namespace vantrel {

class EInvalidMenu : public EVantrelError {
 public:
  using EVantrelError::EVantrelError;
};

// The standard edit actions, which act on the page's focused element.
enum class TMenuRole { None, Cut, Copy, Paste, SelectAll, Undo, Redo };

struct TMenuItem {
  std::string id;     // what vtl.events.onMenu reports; empty for separators, roles and submenus
  std::string label;  // "&" marks the access key, "&&" is an "&"
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  TMenuRole role = TMenuRole::None;
  std::optional<TAccelerator> accelerator;
  std::vector<TMenuItem> submenu;
};

// A menu bar's items are its menus (each with a submenu); a tray's or a
// context menu's items may open one level of submenus.
enum class TMenuKind { Bar, Popup };

struct TMenuLimits {
  static constexpr size_t kMaxJson = 64 * 1024;
  static constexpr size_t kMaxItemsPerMenu = 64;
  static constexpr size_t kMaxItems = 500;
  static constexpr size_t kMaxIdLength = 128;
  static constexpr size_t kMaxLabelLength = 256;
};

// The items of `json` (an array of {id, label, enabled, checked, separator,
// role, accelerator, submenu}); throws EInvalidMenu naming the item
// ("item 2.1") and what is wrong with it.
std::vector<TMenuItem> ParseMenuItems(std::string_view json, TMenuKind kind);

// The label a role has when the page gives none.
const char* RoleLabel(TMenuRole role);

// The item with `id`, searched through submenus; nullptr when none has it.
const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, const std::string& id);

}  // namespace vantrel
