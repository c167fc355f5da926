// On Windows the stand-in's work arrives through a hidden window of the home
// thread (its message queue), as WebView2's completions and events do.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engines/standin/home_thread.h"
#include "engines/standin/system.h"
#include "shared/base/ustring.h"
#include "platform/win32/message_window.h"
#include "platform/win32/unique_handle.h"

namespace vantrel::standin {

namespace {
constexpr wchar_t kClassName[] = L"VantrelWebView2StandInScheduler";
// The scheduler window's private messages: one runs work now, the other arms a timer for delayed
// work.
constexpr UINT kRunMessage = WM_APP + 0x57;
constexpr UINT kDelayMessage = WM_APP + 0x58;

// Carries delayed work through PostMessage to the window's thread, where it becomes a timer.
struct Delayed {
  std::function<void()> work;
  unsigned delayMs;
};

class WindowScheduler final : public Scheduler {
 public:
  explicit WindowScheduler(HomeThread& home)
      : home_(home), thread_(GetCurrentThreadId()), window_(win32::CreateMessageWindow(kClassName, WindowProc, this)) {}
  ~WindowScheduler() override {
    // Cleared first, so messages still queued find no scheduler: a queued run message then frees
    // its work without running it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    // Only its own thread may destroy the window.
    if (GetCurrentThreadId() == thread_) {
      DestroyWindow(window_);
    } else {
      PostMessageW(window_, WM_CLOSE, 0, 0);
    }
  }
  void Post(std::function<void()> work, unsigned delayMs) override {
    if (delayMs == 0) {
      // Ownership of the heap copy passes to the message. It is deleted here only when posting
      // fails; otherwise WindowProc frees it.
      auto* posted = new std::function<void()>(std::move(work));
      if (!PostMessageW(window_, kRunMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
      return;
    }
    // A timer belongs to the window's thread: set there.
    auto* delayed = new Delayed{std::move(work), delayMs};
    if (!PostMessageW(window_, kDelayMessage, 0, reinterpret_cast<LPARAM>(delayed))) delete delayed;
  }
  size_t Pump() override { return 0; }  // the host's message loop runs the work

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowScheduler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunMessage) {
      // Taking ownership frees the function even when the scheduler is gone and the work is
      // dropped.
      std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
      if (self) self->home_.Run(*work);
      return 0;
    }
    if (message == kDelayMessage) {
      std::unique_ptr<Delayed> delayed(reinterpret_cast<Delayed*>(lParam));
      if (!self) return 0;
      // Timer ids start at 1 and grow with each delayed work, so each pending timer has its own
      // entry in timers_.
      const UINT_PTR id = self->nextTimer_++;
      self->timers_[id] = std::move(delayed->work);
      // For example, Post(work, 100) ends here, and work runs about 100 ms later from WM_TIMER on
      // this window's thread.
      SetTimer(window, id, delayed->delayMs, nullptr);
      return 0;
    }
    if (message == WM_TIMER) {
      // Killed first because a window timer repeats, and each delayed work must run only once.
      KillTimer(window, wParam);
      if (!self) return 0;
      const auto it = self->timers_.find(wParam);
      if (it == self->timers_.end()) return 0;
      // Moved out and erased before running, so work that posts further delays never touches the
      // entry being run.
      std::function<void()> work = std::move(it->second);
      self->timers_.erase(it);
      self->home_.Run(work);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HomeThread& home_;
  DWORD thread_;
  HWND window_ = nullptr;
  UINT_PTR nextTimer_ = 1;
  std::map<UINT_PTR, std::function<void()>> timers_;
};

std::wstring WideOf(const std::string& utf8) {
  const ustring text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}
}  // namespace

std::unique_ptr<Scheduler> MakeScheduler(HomeThread& home) { return std::make_unique<WindowScheduler>(home); }

// Maps the calling thread's COM apartment to WebView2's answer. Uninitialized COM gives
// CO_E_NOTINITIALIZED, and any apartment type other than the two STA kinds gives
// RPC_E_CHANGED_MODE.
HRESULT CallerApartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  const HRESULT hr = CoGetApartmentType(&type, &qualifier);
  if (hr == CO_E_NOTINITIALIZED) return CO_E_NOTINITIALIZED;
  if (FAILED(hr)) return hr;
  if (type == APTTYPE_STA || type == APTTYPE_MAINSTA) return S_OK;
  return RPC_E_CHANGED_MODE;
}

void RunOnNewThread(std::function<void()> work, std::function<void()> then) {
  std::thread([work = std::move(work), then = std::move(then)] {
    // The worker joins the multithreaded apartment for work and leaves it only if joining
    // succeeded. It then runs then, outside COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    work();
    if (SUCCEEDED(com)) CoUninitialize();
    then();
  }).detach();
}

void AppendLine(const std::string& path, const std::string& line) {
  // Several processes may write: each line is one appending write.
  const win32::UniqueHandle file(CreateFileW(WideOf(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened drops the line without any report.
  if (!file) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool PlayHostWindowStep(const std::string& verb, const std::string& argument, HWND controlParent) {
  // The step acts on the top-level window that contains the control's parent.
  HWND root = controlParent ? GetAncestor(controlParent, GA_ROOT) : nullptr;
  if (verb != "move-window" && verb != "dpi-changed") return false;
  // A known verb with no window is still claimed, so the step counts as played.
  if (!root) return true;
  RECT frame{};
  GetWindowRect(root, &frame);
  if (verb == "move-window") {
    int dx = 0, dy = 0;
    char* rest = nullptr;
    // Parses DX, then DY from where DX ended. For example, "30 -10" moves the window 30 px right
    // and 10 px up, keeping its size.
    dx = static_cast<int>(std::strtol(argument.c_str(), &rest, 10));
    dy = static_cast<int>(std::strtol(rest, nullptr, 10));
    SetWindowPos(root, nullptr, frame.left + dx, frame.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  // The window moved to a monitor of another DPI: the system suggests a
  // rectangle scaled from the 96-DPI one.
  const int dpi = std::atoi(argument.c_str());
  // A missing or non-positive DPI is claimed and ignored.
  if (dpi <= 0) return true;
  RECT suggested = frame;
  // Scales width and height from 96 DPI and keeps the top-left corner. For example, an 800x600
  // frame at dpi 144 gets a suggested 1200x900.
  suggested.right = frame.left + MulDiv(frame.right - frame.left, dpi, 96);
  suggested.bottom = frame.top + MulDiv(frame.bottom - frame.top, dpi, 96);
  // Sent rather than posted, so the host handles it before the step finishes. Both halves of
  // wParam carry the DPI, and lParam points at the suggested rectangle.
  SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  return true;
}

}  // namespace vantrel::standin
