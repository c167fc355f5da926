/*
 * Provides the desktop services on Win32 for one main window: the notification-area icon and its
 * balloons, the menu bar, popup menus, global hotkeys and an entry in the user's Run key. Menus
 * are built from item trees into HMENUs. Each leaf gets a command number that commands_ maps to
 * the page's id, source and role. A choice that comes from WM_COMMAND, from an accelerator or from
 * TrackPopupMenuEx goes through Choose to events_. The window procedure passes its messages to
 * HandleMessage first. iconShown_ records whether the shell has the icon and trayWanted_ whether
 * the page asked for it, so an icon added only for a notification can be taken away when that
 * notification ends.
 */
#include "runtime/win32/desktop_system_win32.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/win_text.h"
#include "shared/base/command_line.h"

namespace vantrel {

namespace {

// Values under this key are named by the app identifier, and each holds a command line started at
// login.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr UINT kNotificationUserClick = WM_USER + 5;  // NIN_BALLOONUSERCLICK
constexpr UINT kNotificationTimeout = WM_USER + 4;    // NIN_BALLOONTIMEOUT
constexpr UINT kNotificationHide = WM_USER + 3;       // NIN_BALLOONHIDE

// Copies text into a fixed field of the icon's data, cut to fit.
template <size_t N>
void CopyField(wchar_t (&field)[N], const ustring& text) {
  // One slot is kept for the terminator: a 200-character tooltip in a 128-character field keeps
  // 127 characters. The byte copy relies on char16_t and wchar_t having the same size on Windows.
  const size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length * sizeof(wchar_t));
  field[length] = L'\0';
}

// An icon of a .png or .ico file's bytes at the notification area's size.
HICON IconFromBytes(const std::string& bytes) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  // The API takes a non-const pointer, but the bytes are only read.
  auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  const DWORD length = static_cast<DWORD>(bytes.size());
  if (bytes.compare(0, 4, std::string("\0\0\1\0", 4)) == 0) {
    // An icon file: the image that suits the size, by its offset in the file.
    const int offset = LookupIconIdFromDirectoryEx(data, TRUE, size, size, LR_DEFAULTCOLOR);
    // An offset outside the bytes yields no icon, which ShowTray reports as unreadable.
    if (offset <= 0 || static_cast<size_t>(offset) >= bytes.size()) return nullptr;
    return CreateIconFromResourceEx(data + offset, length - static_cast<DWORD>(offset), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
  }
  // Anything without the icon-file header, such as a PNG image, is handed over whole.
  return CreateIconFromResourceEx(data, length, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
}

ustring ProgramPath() {
  // Room for long paths; FromW takes the returned length, so the unused zeros are dropped.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return win32::FromW(path.c_str(), length);
}

ustring MenuText(const TMenuItem& item) {
  ustring text = Utf8ToUtf16(item.label);
  // Windows menus show the text after a tab aligned to the right, as the key hint.
  if (item.accelerator) text += u"\t" + Utf8ToUtf16(item.accelerator->Text());
  return text;
}

}  // namespace

TWin32DesktopSystem::TWin32DesktopSystem(HWND window, ustring appId, ustring appName)
    : window_(window), appId_(std::move(appId)), appName_(std::move(appName)) {
  // Explorer starting again (after a crash) forgets every icon: it says so.
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  const int size = GetSystemMetrics(SM_CXSMICON);
  // The program's MAINICON resource at the small-icon size is used whenever the page gives no icon
  // of its own.
  programIcon_.Reset(
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

TWin32DesktopSystem::~TWin32DesktopSystem() {
  // The icon and hotkeys are released first, while the window can still be named; the bar is
  // detached only from a window that still exists, before windowMenu_ destroys it.
  RemoveIcon();
  for (const auto& [text, id] : hotkeys_) UnregisterHotKey(window_, id);
  if (windowMenu_ && IsWindow(window_)) SetMenu(window_, nullptr);
}

// --- The notification area ---------------------------------------------------

bool TWin32DesktopSystem::PutIcon(bool adding) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayIconId;
  // NIF_SHOWTIP is what lets the tooltip show under version 4.
  data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = customIcon_ ? customIcon_.Get() : programIcon_.Get();
  CopyField(data.szTip, tooltip_.empty() ? appName_ : tooltip_);
  if (!Shell_NotifyIconW(adding ? NIM_ADD : NIM_MODIFY, &data)) return false;
  if (adding) {
    // Version 4 is set only after adding; under it lParam carries the event in its low word and
    // the icon id in its high word, as HandleMessage reads them.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
  return true;
}

void TWin32DesktopSystem::RemoveIcon() {
  // The exchange clears the flag and tells whether the shell had the icon, so repeated calls send
  // nothing.
  if (!std::exchange(iconShown_, false)) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void TWin32DesktopSystem::ShowTray(const TTraySettings& settings) {
  win32::UniqueIcon icon;
  // Empty bytes mean the program's icon; unreadable bytes throw before any of the stored state
  // changes.
  if (!settings.iconBytes.empty()) {
    icon.Reset(IconFromBytes(settings.iconBytes));
    if (!icon) throw EDesktopRefused("The icon cannot be read as an icon or PNG image");
  }
  customIcon_ = std::move(icon);
  tooltip_ = settings.tooltip;
  trayMenu_ = settings.menu;
  trayWanted_ = true;
  // The first show adds the icon, and later shows change it in place.
  const bool adding = !iconShown_;
  if (!PutIcon(adding)) {
    // After a refusal the icon no longer counts as wanted, so a notification's end may remove an
    // icon it added.
    trayWanted_ = false;
    throw EDesktopRefused("The notification area refused the icon (is a taskbar running?)");
  }
  iconShown_ = true;
}

void TWin32DesktopSystem::HideTray() {
  trayWanted_ = false;
  trayMenu_.clear();
  RemoveIcon();
}

void TWin32DesktopSystem::ShowNotification(const ustring& title, const ustring& body) {
  // Without the page's icon the notification brings its own, until it goes.
  if (!iconShown_) {
    if (!PutIcon(true)) throw EDesktopRefused("The notification area refused the notification (is a taskbar running?)");
    iconShown_ = true;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_INFO;
  CopyField(data.szInfoTitle, title);
  // The shell treats an empty text as removing the balloon, so an empty body becomes one space.
  CopyField(data.szInfo, body.empty() ? u" " : body);
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  // NIIF_USER makes the balloon use hBalloonIcon, which is the same icon as the tray's.
  data.hBalloonIcon = customIcon_ ? customIcon_.Get() : programIcon_.Get();
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) throw EDesktopRefused("The notification area refused the notification");
}

void TWin32DesktopSystem::BringWindowForward() {
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void TWin32DesktopSystem::OnTrayMessage(UINT event) {
  switch (event) {
    // A click or a keyboard selection of the icon; under version 4 a right click arrives as
    // WM_CONTEXTMENU.
    case NIN_SELECT:
    case NIN_KEYSELECT:
      if (events_.trayClick) events_.trayClick();
      return;
    case WM_CONTEXTMENU:
      if (!trayMenu_.empty()) TrackMenu(trayMenu_, TMenuSource::Tray);
      return;
    case kNotificationUserClick:
      BringWindowForward();
      if (events_.notificationClick) events_.notificationClick();
      // A clicked notification also ends, so it falls through to remove an icon shown only for it.
      [[fallthrough]];
    case kNotificationTimeout:
    case kNotificationHide:
      // An icon shown only for the notification goes with it.
      if (!trayWanted_) RemoveIcon();
      return;
    default:
      return;
  }
}

// --- Menus ----------------------------------------------------------------------

HMENU TWin32DesktopSystem::BuildMenu(const std::vector<TMenuItem>& items, bool popup, TMenuSource source,
                                     std::vector<ACCEL>* keys) {
  // The menu is owned until Release, so a throw from a nested build destroys what was made so far.
  UniqueMenu menu(popup ? CreatePopupMenu() : CreateMenu());
  if (!menu) throw EDesktopRefused("The menu cannot be made");
  for (const TMenuItem& item : items) {
    if (item.separator) {
      AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const ustring text = MenuText(item);
    const UINT state = (item.enabled ? MF_ENABLED : MF_GRAYED) | (item.checked ? MF_CHECKED : MF_UNCHECKED);
    if (!item.submenu.empty()) {
      // Submenus share the source and the key list, so their leaves join commands_ and the
      // accelerators too.
      const HMENU inner = BuildMenu(item.submenu, true, source, keys);
      AppendMenuW(menu.Get(), MF_POPUP | state, reinterpret_cast<UINT_PTR>(inner), win32::W(text));
      continue;
    }
    // Numbers run from 0x8000 to 0xEFFF: after 0xEFFF is handed out, the counter reaches 0xF000
    // and starts again at 0x8000.
    const UINT command = nextCommand_++;
    if (nextCommand_ > 0xEFFF) nextCommand_ = 0x8000;
    commands_[command] = {item.id, source, item.role};
    AppendMenuW(menu.Get(), MF_STRING | state, command, win32::W(text));
    // An edit action's keys stay the page's own: its menu item only shows them.
    if (keys && item.accelerator && item.role == TMenuRole::None && item.enabled && !item.accelerator->super) {
      ACCEL key{};
      key.fVirt = static_cast<BYTE>(FVIRTKEY | (item.accelerator->ctrl ? FCONTROL : 0) |
                                    (item.accelerator->alt ? FALT : 0) | (item.accelerator->shift ? FSHIFT : 0));
      key.key = item.accelerator->windowsKey;
      key.cmd = static_cast<WORD>(command);
      keys->push_back(key);
    }
  }
  return menu.Release();
}

void TWin32DesktopSystem::ForgetCommands(TMenuSource source) {
  // erase returns the next element, so removal does not invalidate the loop.
  for (auto it = commands_.begin(); it != commands_.end();)
    it = it->second.source == source ? commands_.erase(it) : std::next(it);
}

void TWin32DesktopSystem::SetWindowMenu(const std::vector<TMenuItem>& menus) {
  // The replaced bar's numbers are dropped first, so they can no longer reach the page.
  ForgetCommands(TMenuSource::Window);
  std::vector<ACCEL> keys;
  // An empty list removes the bar.
  UniqueMenu bar(menus.empty() ? nullptr : BuildMenu(menus, false, TMenuSource::Window, &keys));
  SetMenu(window_, bar.Get());  // the client area shrinks: WM_SIZE lays the page out again
  DrawMenuBar(window_);
  // The old bar is destroyed only after SetMenu has detached it.
  windowMenu_ = std::move(bar);
  windowKeys_.Reset(keys.empty() ? nullptr : CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
}

bool TWin32DesktopSystem::TranslateMenuKey(const MSG& key) {
  if (!windowKeys_) return false;
  MSG copy = key;
  // The copy names the main window as its target, so a key that reached a child window is
  // translated as the main window's.
  copy.hwnd = window_;
  return TranslateAcceleratorW(window_, windowKeys_.Get(), &copy) != 0;
}

void TWin32DesktopSystem::PopupMenu(const std::vector<TMenuItem>& items) {
  // A menu runs a message loop of its own, which the browser's event
  // handler (where the page's call arrives) must not: it shows from the
  // window's own loop.
  pendingPopup_ = items;
  PostMessageW(window_, kPopupMessage, 0, 0);
}

void TWin32DesktopSystem::TrackMenu(const std::vector<TMenuItem>& items, TMenuSource source) {
  // Forgets the previous menu from the same source before numbering the new one.
  ForgetCommands(source);
  UniqueMenu menu(BuildMenu(items, true, source, nullptr));
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if its window is
  // the foreground one.
  SetForegroundWindow(window_);
  // TPM_RETURNCMD returns the chosen number instead of posting WM_COMMAND, and returns 0 when the
  // menu is dismissed.
  const UINT command = static_cast<UINT>(
      TrackPopupMenuEx(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, window_, nullptr));
  // The documented companion to SetForegroundWindow: without it the next menu may not close as
  // expected.
  PostMessageW(window_, WM_NULL, 0, 0);
  if (command != 0) Choose(command);
}

void TWin32DesktopSystem::Choose(UINT command) {
  const auto found = commands_.find(command);
  if (found == commands_.end()) return;
  // A copy, because the callbacks may rebuild menus and erase this entry.
  const TCommand chosen = found->second;
  // An item may have both a role and an id, and both are reported, the role first.
  if (chosen.role != TMenuRole::None && events_.editRole) events_.editRole(chosen.role);
  if (!chosen.id.empty() && events_.menu) events_.menu(chosen.id, chosen.source);
}

// --- Global shortcuts -------------------------------------------------------------

void TWin32DesktopSystem::RegisterShortcut(const TAccelerator& accelerator) {
  // Ids start at 1 and only grow; they are never reused.
  const int id = nextHotkey_++;
  const UINT modifiers = (accelerator.ctrl ? MOD_CONTROL : 0) | (accelerator.alt ? MOD_ALT : 0) |
                         (accelerator.shift ? MOD_SHIFT : 0) | (accelerator.super ? MOD_WIN : 0) | MOD_NOREPEAT;
  if (!RegisterHotKey(window_, id, modifiers, accelerator.windowsKey))
    throw EDesktopRefused("The shortcut " + accelerator.Text() +
                          " is in use by another program (or by Windows): choose another one");
  // The map is keyed by the accelerator's text, so UnregisterShortcut finds the entry from an
  // equal accelerator.
  hotkeys_[accelerator.Text()] = id;
}

void TWin32DesktopSystem::UnregisterShortcut(const TAccelerator& accelerator) {
  const auto found = hotkeys_.find(accelerator.Text());
  if (found == hotkeys_.end()) return;
  UnregisterHotKey(window_, found->second);
  hotkeys_.erase(found);
}

// --- Start at login ---------------------------------------------------------------

void TWin32DesktopSystem::EnableAutostart(const std::vector<ustring>& args) {
  // The path and each argument are quoted and joined by spaces, so a path with spaces stays one
  // argument.
  ustring command = QuoteCommandLineArgument(ProgramPath());
  for (const ustring& arg : args) command += u" " + QuoteCommandLineArgument(arg);
  win32::UniqueKey key;
  // The size is given in bytes and includes the terminator.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
          ERROR_SUCCESS ||
      RegSetValueExW(key.Get(), win32::W(appId_), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw EDesktopRefused("The program cannot be set to start at login: the user's Run key cannot be written");
}

void TWin32DesktopSystem::DisableAutostart() {
  win32::UniqueKey key;
  // Without a Run key there is nothing to remove.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) return;
  const LONG result = RegDeleteValueW(key.Get(), win32::W(appId_));
  // An entry that is already gone counts as removed.
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
    throw EDesktopRefused("The program's start at login cannot be removed from the user's Run key");
}

bool TWin32DesktopSystem::AutostartEnabled() {
  // Only an entry that starts this program counts: a copy elsewhere has its own.
  wchar_t value[4096];
  // The size is in bytes, with one character kept free for a terminator.
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, win32::W(appId_), RRF_RT_REG_SZ, &type, value, &size) != ERROR_SUCCESS)
    return false;
  const ustring command = win32::FromW(value);
  const ustring program = QuoteCommandLineArgument(ProgramPath());
  // The stored command must begin with this program's quoted path, compared ignoring case, so an
  // entry with arguments after the path still counts.
  return command.size() >= program.size() &&
         CompareStringOrdinal(win32::W(command), static_cast<int>(program.size()), win32::W(program),
                              static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

// --- Messages -------------------------------------------------------------------

bool TWin32DesktopSystem::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (message == kTrayMessage) {
    // Events for other icon ids are still consumed as this system's.
    if (HIWORD(lParam) == kTrayIconId) OnTrayMessage(LOWORD(lParam));
    return true;
  }
  if (message == kPopupMessage) {
    // Taken out and cleared before the menu's own loop runs, since a PopupMenu call during that
    // loop stores a new list.
    const std::vector<TMenuItem> items = std::move(pendingPopup_);
    pendingPopup_.clear();
    if (!items.empty()) TrackMenu(items, TMenuSource::Popup);
    return true;
  }
  // The high word is 0 for a menu and 1 for an accelerator, and lParam is 0 when no control sent
  // it; unknown numbers go on to the window procedure.
  if (message == WM_COMMAND && HIWORD(wParam) <= 1 && lParam == 0 && commands_.count(LOWORD(wParam))) {
    Choose(LOWORD(wParam));
    return true;
  }
  if (message == WM_HOTKEY) {
    for (const auto& [text, id] : hotkeys_) {
      if (id != static_cast<int>(wParam)) continue;
      if (events_.shortcut) {
        // The stored text is parsed back into the accelerator that the page registered.
        if (const auto accelerator = ParseAccelerator(text, nullptr)) events_.shortcut(*accelerator);
      }
      return true;
    }
    // A hotkey id that is not this system's is left to the window.
    return false;
  }
  if (taskbarCreated_ != 0 && message == taskbarCreated_) {
    // Explorer started again and forgot the icon, so it is added again only when the page still
    // wants it; returning false leaves the message to the window as well.
    if (iconShown_ && trayWanted_) PutIcon(true);
    return false;
  }
  return false;
}

}  // namespace vantrel
