#pragma once
// Key combinations as pages write them ("Ctrl+Alt+K", "Shift+F5"): the
// shortcut of a menu item and a global shortcut share this one reading.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct TAccelerator {
  bool ctrl = false, alt = false, shift = false, super = false;
  std::string key;              // the key's canonical name ("K", "F5", "Enter")
  uint16_t windowsKey = 0;      // its Windows virtual-key code
  const char* gdkKeyName = "";  // its GDK key name (gdk_keyval_from_name)

  // The canonical text: modifiers in the order Ctrl, Alt, Shift, Super, then the key.
  std::string Text() const;
  bool operator==(const TAccelerator& other) const { return Text() == other.Text(); }
};

// Modifiers (Ctrl, Control, CmdOrCtrl, CommandOrControl, Alt, Option,
// Shift, Super, Win, Meta) and one key (A-Z, 0-9, F1-F24, and named keys),
// joined by "+", letter case ignored. Nothing, with `why` set, for any
// other text.
std::optional<TAccelerator> ParseAccelerator(std::string_view text, std::string* why);

}  // namespace vantrel
