/*
 * Reads a key combination written as text into a TAccelerator that carries a canonical key name, a
 * Windows virtual-key code and a GDK key name. ParseAccelerator splits the text at "+" and trims
 * spaces from each part. Every part but the last must pass SetModifier, and the last must pass
 * SetKey. SetKey tries letters, digits, function keys and then the named-key table, in that order.
 * Text() rebuilds a canonical spelling, and equality compares by it, so "Control+k" equals
 * "Ctrl+K".
 */
#include "shared/bridge/accelerator.h"

#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

namespace {

// Each row holds the spelling Text() uses, an optional second spelling (empty when there is none)
// and the platform codes.
struct TNamedKey {
  const char* name;  // canonical
  const char* alias;
  uint16_t windowsKey;
  const char* gdkName;
};

constexpr TNamedKey kNamedKeys[] = {
    {"Space", "", 0x20, "space"},
    {"Enter", "Return", 0x0D, "Return"},
    {"Tab", "", 0x09, "Tab"},
    {"Escape", "Esc", 0x1B, "Escape"},
    {"Backspace", "", 0x08, "BackSpace"},
    {"Delete", "Del", 0x2E, "Delete"},
    {"Insert", "Ins", 0x2D, "Insert"},
    {"Home", "", 0x24, "Home"},
    {"End", "", 0x23, "End"},
    {"PageUp", "PgUp", 0x21, "Page_Up"},
    {"PageDown", "PgDn", 0x22, "Page_Down"},
    {"Up", "", 0x26, "Up"},
    {"Down", "", 0x28, "Down"},
    {"Left", "", 0x25, "Left"},
    {"Right", "", 0x27, "Right"},
    {"Plus", "=", 0xBB, "equal"},
    {"Minus", "-", 0xBD, "minus"},
    {"Comma", ",", 0xBC, "comma"},
    {"Period", ".", 0xBE, "period"},
};

// GDK's names of the letters, digits and function keys.
constexpr const char* kLetterNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                        "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr const char* kDigitNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kFunctionNames[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                          "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                          "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

bool SetKey(const std::string& part, TAccelerator& accelerator) {
  const std::string lower = AsciiLower(part);
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    // Windows codes for letters equal their ASCII capitals, so "k" gives key "K" and code 0x4B.
    accelerator.key = std::string(1, static_cast<char>(lower[0] - 'a' + 'A'));
    accelerator.windowsKey = static_cast<uint16_t>(accelerator.key[0]);
    accelerator.gdkKeyName = kLetterNames[lower[0] - 'a'];
    return true;
  }
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
    accelerator.key = lower;
    accelerator.windowsKey = static_cast<uint16_t>(lower[0]);
    accelerator.gdkKeyName = kDigitNames[lower[0] - '0'];
    return true;
  }
  // Accepts "f" followed by one or two digits; a lone "f" has already matched as the letter F.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' &&
      lower.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int number = std::stoi(lower.substr(1));
    // Rejects "f0", leading zeros such as "f05", and numbers past 24, without trying the named
    // keys.
    if (number < 1 || number > 24 || lower[1] == '0') return false;
    accelerator.key = kFunctionNames[number - 1];
    // F1's code is 0x70 and the others follow in order, so "f5" gives 0x74.
    accelerator.windowsKey = static_cast<uint16_t>(0x70 + number - 1);
    accelerator.gdkKeyName = kFunctionNames[number - 1];
    return true;
  }
  for (const TNamedKey& named : kNamedKeys) {
    // Both spellings are compared in lower case, so "pgdn" gives "PageDown".
    if (lower == AsciiLower(named.name) || (*named.alias && lower == AsciiLower(named.alias))) {
      accelerator.key = named.name;
      accelerator.windowsKey = named.windowsKey;
      accelerator.gdkKeyName = named.gdkName;
      return true;
    }
  }
  return false;
}

// Sets the modifier a part names; false when it names none.
bool SetModifier(const std::string& lower, TAccelerator& accelerator, bool& repeated) {
  bool* flag = nullptr;
  if (lower == "ctrl" || lower == "control" || lower == "cmdorctrl" || lower == "commandorcontrol")
    flag = &accelerator.ctrl;
  else if (lower == "alt" || lower == "option")
    flag = &accelerator.alt;
  else if (lower == "shift")
    flag = &accelerator.shift;
  else if (lower == "super" || lower == "win" || lower == "meta")
    flag = &accelerator.super;
  if (!flag) return false;
  // Reports whether the flag was already set, which lets the caller refuse "Ctrl+Control+A", where
  // both parts set ctrl.
  repeated = *flag;
  *flag = true;
  return true;
}

}  // namespace

// The modifiers always appear in the same order, whatever order the input used.
std::string TAccelerator::Text() const {
  std::string text;
  if (ctrl) text += "Ctrl+";
  if (alt) text += "Alt+";
  if (shift) text += "Shift+";
  if (super) text += "Super+";
  return text + key;
}

std::optional<TAccelerator> ParseAccelerator(std::string_view text, std::string* why) {
  const auto refuse = [&](std::string reason) -> std::optional<TAccelerator> {
    // The quote is capped at 64 characters, so an overlong text shows only its start.
    if (why) *why = "\"" + std::string(text.substr(0, 64)) + "\" is not a key combination: " + reason;
    return std::nullopt;
  };
  if (text.empty()) return refuse("it is empty");
  if (text.size() > 64) return refuse("it is longer than 64 characters");
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // "+" alone, or at the end after another "+", is the Plus key.
    size_t plus = text.find('+', start);
    // For "Ctrl++", the second search starts at the final "+", which is also the last character,
    // so that "+" becomes the last part and reads as Plus. For "Ctrl+", the last part is empty and
    // is refused.
    if (plus == start && plus + 1 == text.size()) plus = std::string_view::npos;
    const std::string part(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    std::string trimmed = part;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (trimmed.empty()) return refuse("it has an empty part");
    parts.push_back(trimmed == "+" ? "Plus" : trimmed);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  TAccelerator accelerator;
  // Every part except the last must be a modifier.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    bool repeated = false;
    if (!SetModifier(AsciiLower(parts[i]), accelerator, repeated))
      return refuse("\"" + parts[i] + "\" is no modifier (Ctrl, Alt, Shift, Super), and the key comes last");
    if (repeated) return refuse("\"" + parts[i] + "\" is named twice");
  }
  if (!SetKey(parts.back(), accelerator)) {
    bool repeated = false;
    TAccelerator ignored;
    // For "Ctrl+Shift", the last part is a modifier; a scratch accelerator tests this so the
    // reason given is more precise, without touching the result.
    if (SetModifier(AsciiLower(parts.back()), ignored, repeated)) return refuse("it has no key after its modifiers");
    return refuse("\"" + parts.back() + "\" is no key this program knows");
  }
  return accelerator;
}

}  // namespace vantrel
