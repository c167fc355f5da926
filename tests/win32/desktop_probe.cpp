// What the desktop tests see and do from outside the program, as a person
// and the system would: the notification area's icons (their number and the
// colour in their middle), clicks on an icon, a menu's item chosen with
// keys, a notification's title and text, keys pressed into a window or,
// with another window in front, a global shortcut; shortcuts held or free.
//   desktop_probe tray-icons
//   desktop_probe tray-click left|right
//   desktop_probe menu-choose N            (N-th item, separators skipped)
//   desktop_probe balloon                  (waits for it; prints its title and text)
//   desktop_probe notification-click TITLE (the message Windows sends the icon's window)
//   desktop_probe window-visible TITLE
//   desktop_probe keys TITLE KEY...        (KEY: "Ctrl+N", "F10", "Down", ...)
//   desktop_probe shortcut-press KEY       (from a window of its own, in front)
//   desktop_probe shortcut-hold KEY        (until ended; says "held")
//   desktop_probe shortcut-free KEY
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/bridge/accelerator.h"

namespace {

using vantrel::ParseAccelerator;
using vantrel::TAccelerator;

std::vector<HWND> TrayIcons() {
  std::vector<HWND> icons;
  EnumWindows(
      [](HWND top, LPARAM found) -> BOOL {
        EnumChildWindows(
            top,
            [](HWND child, LPARAM list) -> BOOL {
              wchar_t name[64];
              GetClassNameW(child, name, 64);
              if (wcscmp(name, L"__winex11_tray_icon") == 0 && IsWindowVisible(child))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
              return TRUE;
            },
            found);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&icons));
  return icons;
}

POINT Middle(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Send(std::vector<INPUT> inputs) { SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)); }

INPUT Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

void Press(const TAccelerator& accelerator) {
  std::vector<WORD> held;
  if (accelerator.ctrl) held.push_back(VK_CONTROL);
  if (accelerator.alt) held.push_back(VK_MENU);
  if (accelerator.shift) held.push_back(VK_SHIFT);
  if (accelerator.super) held.push_back(VK_LWIN);
  std::vector<INPUT> inputs;
  for (WORD key : held) inputs.push_back(Key(key, false));
  inputs.push_back(Key(accelerator.windowsKey, false));
  inputs.push_back(Key(accelerator.windowsKey, true));
  for (auto it = held.rbegin(); it != held.rend(); ++it) inputs.push_back(Key(*it, true));
  Send(inputs);
}

TAccelerator Accelerator(const char* text) {
  std::string why;
  const auto accelerator = ParseAccelerator(text, &why);
  if (!accelerator) {
    std::printf("bad key: %s\n", why.c_str());
    std::exit(2);
  }
  return *accelerator;
}

// Waits up to 20 s for `found` to give a window.
template <typename Find>
HWND WaitFor(Find found) {
  for (int i = 0; i < 400; ++i) {
    if (HWND window = found()) return window;
    Sleep(50);
  }
  return nullptr;
}

HWND VisibleOfClass(const wchar_t* name) {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, name, nullptr)))
    if (IsWindowVisible(window)) return window;
  return nullptr;
}

HWND AppWindow(const char* title) {
  std::wstring wide(title, title + strlen(title));
  return FindWindowW(L"TMainForm", wide.c_str());
}

void Foreground(HWND window) {
  for (int i = 0; i < 200 && GetForegroundWindow() != window; ++i) {
    SetForegroundWindow(window);
    Sleep(25);
  }
}

// A tooltip's title and text, read in the process that owns it.
bool ReadBalloon(HWND tip, std::wstring& title, std::wstring& text) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tip, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  constexpr SIZE_T kSize = 8192;
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
  bool ok = false;
  if (remote) {
    // TTGETTITLE at the start, its text at 256, a TOOLINFOW at 2048, its text at 4096.
    TTGETTITLE getTitle{};
    getTitle.dwSize = sizeof getTitle;
    getTitle.cch = 100;
    getTitle.pszTitle = reinterpret_cast<WCHAR*>(remote + 256);
    WriteProcessMemory(process, remote, &getTitle, sizeof getTitle, nullptr);
    SendMessageW(tip, TTM_GETTITLE, 0, reinterpret_cast<LPARAM>(remote));
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    WriteProcessMemory(process, remote + 2048, &info, sizeof info, nullptr);
    if (SendMessageW(tip, TTM_ENUMTOOLS, 0, reinterpret_cast<LPARAM>(remote + 2048))) {
      ReadProcessMemory(process, remote + 2048, &info, sizeof info, nullptr);
      info.lpszText = reinterpret_cast<WCHAR*>(remote + 4096);
      WriteProcessMemory(process, remote + 2048, &info, sizeof info, nullptr);
      SendMessageW(tip, TTM_GETTEXTW, 1000, reinterpret_cast<LPARAM>(remote + 2048));
    }
    wchar_t buffer[1000] = {};
    ReadProcessMemory(process, remote + 256, buffer, 200, nullptr);
    title = buffer;
    wchar_t body[1000] = {};
    ReadProcessMemory(process, remote + 4096, body, sizeof body - 2, nullptr);
    text = body;
    ok = true;
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return ok;
}

HWND OwnWindow() {
  WNDCLASSW type{};
  type.lpfnWndProc = DefWindowProcW;
  type.lpszClassName = L"DesktopProbe";
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&type);
  HWND window = CreateWindowW(L"DesktopProbe", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  return window;
}

void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG message;
  while (GetTickCount() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (command == "tray-icons") {
    const auto icons = TrayIcons();
    std::printf("icons=%zu\n", icons.size());
    for (HWND icon : icons) {
      const POINT at = Middle(icon);
      HDC screen = GetDC(nullptr);
      const COLORREF colour = GetPixel(screen, at.x, at.y);
      ReleaseDC(nullptr, screen);
      std::printf("colour=%02x%02x%02x\n", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    }
    return 0;
  }
  if (command == "tray-click" && argc > 2) {
    const auto icons = TrayIcons();
    if (icons.empty()) return std::printf("no icon\n"), 1;
    const POINT at = Middle(icons.front());
    SetCursorPos(at.x, at.y);
    const bool right = std::string(argv[2]) == "right";
    INPUT down{}, up{};
    down.type = up.type = INPUT_MOUSE;
    down.mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    up.mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    Send({down, up});
    std::printf("clicked\n");
    return 0;
  }
  if (command == "menu-choose" && argc > 2) {
    HWND menu = WaitFor([] { return VisibleOfClass(L"#32768"); });
    if (!menu) return std::printf("no menu\n"), 1;
    std::vector<INPUT> keys;
    for (int i = 0; i < atoi(argv[2]); ++i) {
      keys.push_back(Key(VK_DOWN, false));
      keys.push_back(Key(VK_DOWN, true));
    }
    keys.push_back(Key(VK_RETURN, false));
    keys.push_back(Key(VK_RETURN, true));
    Send(keys);
    std::printf("chosen\n");
    return 0;
  }
  if (command == "balloon") {
    HWND tip = WaitFor([] {
      HWND window = nullptr;
      while ((window = FindWindowExW(nullptr, window, TOOLTIPS_CLASSW, nullptr)))
        if (IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON)) return window;
      return HWND{};
    });
    if (!tip) return std::printf("no notification\n"), 1;
    std::wstring title, text;
    if (!ReadBalloon(tip, title, text)) return std::printf("shown, unreadable\n"), 1;
    std::printf("title=%s\ntext=%s\n", Utf8(title).c_str(), Utf8(text).c_str());
    return 0;
  }
  if (command == "notification-click" && argc > 2) {
    // The message Windows' shell sends the icon's window for a click on
    // its notification (Wine's notification area sends none).
    HWND app = AppWindow(argv[2]);
    if (!app) return std::printf("no window\n"), 1;
    PostMessageW(app, WM_APP + 0x31, 0, MAKELPARAM(WM_USER + 5, 1));
    std::printf("sent\n");
    return 0;
  }
  if (command == "window-visible" && argc > 2) {
    HWND app = AppWindow(argv[2]);
    if (!app) return std::printf("no window\n"), 1;
    std::printf("visible=%d\n", IsWindowVisible(app) ? 1 : 0);
    return 0;
  }
  if (command == "keys" && argc > 3) {
    HWND app = AppWindow(argv[2]);
    if (!app) return std::printf("no window\n"), 1;
    Foreground(app);
    for (int i = 3; i < argc; ++i) {
      Press(Accelerator(argv[i]));
      Sleep(150);
    }
    std::printf("pressed\n");
    return 0;
  }
  if (command == "shortcut-press" && argc > 2) {
    HWND own = OwnWindow();
    Foreground(own);
    Pump(200);
    std::printf("foreground=%s\n", GetForegroundWindow() == own ? "probe" : "other");
    Press(Accelerator(argv[2]));
    Pump(500);
    DestroyWindow(own);
    return 0;
  }
  if (command == "shortcut-hold" && argc > 2) {
    const TAccelerator key = Accelerator(argv[2]);
    const UINT modifiers = (key.ctrl ? MOD_CONTROL : 0) | (key.alt ? MOD_ALT : 0) | (key.shift ? MOD_SHIFT : 0);
    if (!RegisterHotKey(nullptr, 7, modifiers, key.windowsKey)) return std::printf("taken\n"), 1;
    std::printf("held\n");
    for (;;) Pump(1000);
  }
  if (command == "shortcut-free" && argc > 2) {
    const TAccelerator key = Accelerator(argv[2]);
    const UINT modifiers = (key.ctrl ? MOD_CONTROL : 0) | (key.alt ? MOD_ALT : 0) | (key.shift ? MOD_SHIFT : 0);
    const bool free = RegisterHotKey(nullptr, 8, modifiers, key.windowsKey) != FALSE;
    std::printf(free ? "free\n" : "taken\n");
    return 0;
  }
  std::printf("usage: see the top of desktop_probe.cpp\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** wide) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8(wide[i]));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return Run(argc, argv.data());
}
