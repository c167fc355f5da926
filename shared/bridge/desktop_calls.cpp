/*
 * Serves the desktop bridge calls (tray, menus, notifications, global shortcuts, autostart) by
 * checking each call's arguments and then calling the system object given in the setup. The
 * constructor wires the system's events to setup_.postEvent as small JSON event texts, and the
 * destructor undoes what this object registered. Run answers the support questions itself, returns
 * false for a function it does not serve so the caller can pass it on, and reports failures as
 * ECallFailed, turning the system's EDesktopRefused into one. trayShown_ and shortcuts_ record
 * what is active, so hiding, unregistering and teardown act only on that.
 */
#include "shared/bridge/desktop_calls.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "shared/base/json_limits.h"
#include "shared/base/json_quote.h"
#include "shared/bridge/native_services.h"

namespace vantrel {

namespace {

using F = TBridgeFunction;

const char* SourceName(TMenuSource source) {
  switch (source) {
    case TMenuSource::Tray:
      return "tray";
    case TMenuSource::Window:
      return "window";
    case TMenuSource::Popup:
      return "popup";
  }
  // Fallback text for a value outside the three sources.
  return "";
}

// A text for the system's own fields: its length in UTF-16 units (what
// those fields hold) and no NUL.
ustring LimitedText(const TBridgeObject& data, const char16_t* name, size_t limit) {
  // limit counts UTF-16 units: with a limit of 64 a 65-unit title is refused, and a character
  // outside the basic plane counts as two.
  const ustring text = data.ReadOptionalText(name);
  if (text.size() > limit)
    throw ECallFailed(Utf16ToUtf8(name) + " is longer than " + std::to_string(limit) + " characters");
  if (text.find(u'\0') != ustring::npos) throw ECallFailed(Utf16ToUtf8(name) + " holds a NUL character");
  return text;
}

std::vector<TMenuItem> ReadMenu(const TBridgeObject& data, const char16_t* name, TMenuKind kind) {
  const std::string_view json = data.ReadOptionalUtf8(name);
  // An absent or empty argument means no menu items; ParseMenuItems is not called.
  if (json.empty()) return {};
  try {
    return ParseMenuItems(json, kind);
  } catch (const EInvalidMenu& invalid) {
    // A menu error reaches the page as an ordinary failed call with the same text.
    throw ECallFailed(invalid.what());
  }
}

// A path inside the app's folder, as the page names its files.
bool IsAppFilePath(const std::string& path) {
  // Refused up front: empty, over 1024 bytes, rooted at a slash, holding a backslash, or holding a
  // colon, which also rules out drive letters.
  if (path.empty() || path.size() > 1024 || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('/', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Each part between slashes must be non-empty and neither . nor ..; icons/tray.png passes,
    // while a//b, ./a, a/../b and the trailing slash of icons/ fail.
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool IsIconFile(const std::string& bytes) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  static const char kIco[] = {0, 0, 1, 0};
  // Only the leading bytes are compared with kPng or kIco; the rest of the file is not examined.
  return (bytes.size() > 8 && bytes.compare(0, 8, kPng, 8) == 0) ||
         (bytes.size() > 6 && bytes.compare(0, 4, kIco, 4) == 0);
}

}  // namespace

std::vector<ustring> ReadArgumentList(std::string_view json) {
  // No argsJson means no arguments.
  if (json.empty()) return {};
  // Size and nesting are checked before rapidjson parses, so an oversized or nested text is
  // refused without parsing; one message covers every shape error.
  if (json.size() > 64 * 1024 || JsonDepth(json, 4) > 1) throw ECallFailed("args must be an array of strings");
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError() || !document.IsArray()) throw ECallFailed("args must be an array of strings");
  if (document.Size() > 32) throw ECallFailed("args has more than 32 arguments");
  std::vector<ustring> args;
  for (const auto& value : document.GetArray()) {
    if (!value.IsString()) throw ECallFailed("args must be an array of strings");
    const std::string text(value.GetString(), value.GetStringLength());
    // The limit counts UTF-8 bytes of the decoded string, not characters.
    if (text.size() > 1024) throw ECallFailed("an argument is longer than 1024 characters");
    // The explicit length 3 is what puts the NUL into the search set; a plain literal would end
    // before it.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      throw ECallFailed("an argument holds a line break or NUL");
    args.push_back(Utf8ToUtf16(text));
  }
  return args;
}

TDesktopCalls::TDesktopCalls(TDesktopCallsSetup setup) : setup_(std::move(setup)) {
  // Without a system object no events are wired, and every call other than the support questions
  // fails in CheckSupported.
  if (!setup_.system) return;
  // The event handlers hold their own copy of postEvent, not this object.
  const auto post = setup_.postEvent;
  TDesktopEvents events;
  events.trayClick = [post] { post("{\"event\":\"trayClick\"}"); };
  events.menu = [post](const std::string& id, TMenuSource source) {
    // For the id save chosen from the tray this posts
    // {"event":"menu","id":"save","source":"tray"}.
    post("{\"event\":\"menu\",\"id\":" + JsonQuoteUtf8(id) + ",\"source\":\"" + SourceName(source) + "\"}");
  };
  events.editRole = setup_.editRole;
  events.notificationClick = [post] { post("{\"event\":\"notificationClick\"}"); };
  events.shortcut = [post](const TAccelerator& accelerator) {
    post("{\"event\":\"shortcut\",\"accelerator\":" + JsonQuoteUtf8(accelerator.Text()) + "}");
  };
  setup_.system->SetEvents(std::move(events));
}

TDesktopCalls::~TDesktopCalls() {
  if (!setup_.system) return;
  try {
    // Shortcuts first, then the tray, then the events are cleared so the system no longer calls
    // the posting handlers.
    UnregisterAll();
    if (trayShown_) setup_.system->HideTray();
    setup_.system->SetEvents({});
  } catch (...) {
    // The program is ending: the system takes what is left with it.
  }
}

void TDesktopCalls::CheckSupported(TDesktopFeature feature) const {
  if (!setup_.system) throw ECallFailed("This program has no desktop services");
  // An empty reason means the feature is available.
  const std::string why = setup_.system->Unsupported(feature);
  if (!why.empty()) throw ECallFailed(why);
}

bool TDesktopCalls::Run(TBridgeFunction function, const TBridgeObject& data, std::string& answer) {
  static constexpr struct {
    F function;
    TDesktopFeature feature;
  } kSupportQuestions[] = {{F::TrayIsSupported, TDesktopFeature::Tray},
                           {F::MenuIsSupported, TDesktopFeature::Menu},
                           {F::NotificationIsSupported, TDesktopFeature::Notifications},
                           {F::ShortcutIsSupported, TDesktopFeature::Shortcuts},
                           {F::AutostartIsSupported, TDesktopFeature::Autostart}};
  // These five questions never throw: without a system, or with the feature unsupported, they
  // answer false.
  for (const auto& question : kSupportQuestions) {
    if (question.function != function) continue;
    answer = setup_.system && setup_.system->Unsupported(question.feature).empty() ? "true" : "false";
    return true;
  }
  try {
    // In most cases the arguments are checked before CheckSupported, so a malformed call gets its
    // argument error even where the feature is missing.
    switch (function) {
      case F::TrayShow:
        answer = ShowTray(data);
        return true;
      case F::TrayHide:
        CheckSupported(TDesktopFeature::Tray);
        // Answers whether this object had shown a tray; std::exchange clears the flag, and
        // HideTray runs only when it was set.
        answer = trayShown_ ? "true" : "false";
        if (std::exchange(trayShown_, false)) setup_.system->HideTray();
        return true;
      case F::MenuSetWindowMenu: {
        const auto menus = ReadMenu(data, u"itemsJson", TMenuKind::Bar);
        CheckSupported(TDesktopFeature::Menu);
        setup_.system->SetWindowMenu(menus);
        answer = "true";
        return true;
      }
      case F::MenuPopup: {
        const auto items = ReadMenu(data, u"itemsJson", TMenuKind::Popup);
        // A popup needs items, while an empty window menu list is passed to the system as is.
        if (items.empty()) throw ECallFailed("The menu has no items");
        CheckSupported(TDesktopFeature::Menu);
        setup_.system->PopupMenu(items);
        answer = "true";
        return true;
      }
      case F::NotificationShow: {
        const ustring title = LimitedText(data, u"title", kMaxNotificationTitle);
        const ustring body = LimitedText(data, u"body", kMaxNotificationBody);
        // Either text may be empty, but not both.
        if (title.empty() && body.empty()) throw ECallFailed("A notification needs a title or a body");
        CheckSupported(TDesktopFeature::Notifications);
        setup_.system->ShowNotification(title, body);
        answer = "true";
        return true;
      }
      case F::ShortcutRegister:
        answer = RegisterShortcut(data);
        return true;
      case F::ShortcutUnregister:
        answer = UnregisterShortcut(data);
        return true;
      case F::ShortcutUnregisterAll:
        CheckSupported(TDesktopFeature::Shortcuts);
        UnregisterAll();
        answer = "true";
        return true;
      case F::AutostartEnable: {
        const std::vector<ustring> args = ReadArgumentList(data.ReadOptionalUtf8(u"argsJson"));
        CheckSupported(TDesktopFeature::Autostart);
        setup_.system->EnableAutostart(args);
        answer = "true";
        return true;
      }
      case F::AutostartDisable:
        CheckSupported(TDesktopFeature::Autostart);
        // Answers the state before disabling, so false means autostart was already off.
        answer = setup_.system->AutostartEnabled() ? "true" : "false";
        setup_.system->DisableAutostart();
        return true;
      case F::AutostartIsEnabled:
        CheckSupported(TDesktopFeature::Autostart);
        answer = setup_.system->AutostartEnabled() ? "true" : "false";
        return true;
      default:
        // Not a desktop function: the caller tries its other services.
        return false;
    }
  } catch (const EDesktopRefused& refused) {
    // The system's refusals become ordinary call failures with the same text.
    throw ECallFailed(refused.what());
  }
}

std::string TDesktopCalls::ShowTray(const TBridgeObject& data) {
  TTraySettings settings;
  // Tooltip and menu are checked before the icon file is read.
  settings.tooltip = LimitedText(data, u"tooltip", kMaxTooltipLength);
  settings.menu = ReadMenu(data, u"menuJson", TMenuKind::Popup);
  const std::string icon = Utf16ToUtf8(data.ReadOptionalText(u"icon"));
  if (!icon.empty()) {
    if (!IsAppFilePath(icon)) throw ECallFailed("icon must name a file of the app (\"icons/tray.png\"): " + icon);
    std::optional<std::string> bytes;
    try {
      // Without a readAppFile function bytes stays empty and the call fails as if the file were
      // missing.
      if (setup_.readAppFile) bytes = setup_.readAppFile(icon, kMaxIconSize);
    } catch (const EVantrelError& unreadable) {
      throw ECallFailed("The icon \"" + icon +
                        "\" cannot be read (larger than 1 MB, or damaged): " + unreadable.what());
    }
    if (!bytes) throw ECallFailed("The app has no file \"" + icon + "\"");
    // The size is checked again on what readAppFile returned.
    if (bytes->size() > kMaxIconSize) throw ECallFailed("The icon \"" + icon + "\" is larger than 1 MB");
    if (!IsIconFile(*bytes)) throw ECallFailed("The icon \"" + icon + "\" is neither a .png nor an .ico file");
    settings.iconBytes = *bytes;
  }
  CheckSupported(TDesktopFeature::Tray);
  setup_.system->ShowTray(settings);
  // Set only after ShowTray returned, so a failing call leaves the flag as it was.
  trayShown_ = true;
  return "true";
}

std::string TDesktopCalls::RegisterShortcut(const TBridgeObject& data) {
  std::string why;
  const auto accelerator = ParseAccelerator(Utf16ToUtf8(data.ReadOptionalText(u"accelerator")), &why);
  if (!accelerator) throw ECallFailed(why);
  // Any key of two or more characters starting with F counts as a function key, so F5 alone passes
  // while A or Shift+A is refused.
  const bool isFunctionKey = accelerator->key.size() >= 2 && accelerator->key[0] == 'F';
  if (!accelerator->ctrl && !accelerator->alt && !accelerator->super && !isFunctionKey)
    throw ECallFailed("A global shortcut needs Ctrl, Alt or Super (or a function key): \"" + accelerator->Text() +
                      "\" would take the key from every program");
  CheckSupported(TDesktopFeature::Shortcuts);
  // An accelerator already held answers true without a second system call, so duplicates never
  // count against kMaxShortcuts.
  if (std::find(shortcuts_.begin(), shortcuts_.end(), *accelerator) != shortcuts_.end()) return "true";
  if (shortcuts_.size() >= kMaxShortcuts)
    throw ECallFailed("An app registers at most " + std::to_string(kMaxShortcuts) + " shortcuts");
  // The system call comes before the list is updated, so a throwing registration is not recorded.
  setup_.system->RegisterShortcut(*accelerator);
  shortcuts_.push_back(*accelerator);
  return "true";
}

std::string TDesktopCalls::UnregisterShortcut(const TBridgeObject& data) {
  std::string why;
  const auto accelerator = ParseAccelerator(Utf16ToUtf8(data.ReadOptionalText(u"accelerator")), &why);
  if (!accelerator) throw ECallFailed(why);
  CheckSupported(TDesktopFeature::Shortcuts);
  const auto found = std::find(shortcuts_.begin(), shortcuts_.end(), *accelerator);
  // Only accelerators this object registered are released; any other answers false.
  if (found == shortcuts_.end()) return "false";
  setup_.system->UnregisterShortcut(*accelerator);
  shortcuts_.erase(found);
  return "true";
}

void TDesktopCalls::UnregisterAll() {
  // Releases each registered accelerator in registration order, then forgets them all.
  for (const TAccelerator& accelerator : shortcuts_) setup_.system->UnregisterShortcut(accelerator);
  shortcuts_.clear();
}

}  // namespace vantrel
