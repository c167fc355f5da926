// What the scripted engine shows where the page would be: its address, title
// and the latest transcript lines, so that screenshots and the demo run
// under Wine show what the page did.
#include <windows.h>

#include <deque>
#include <mutex>
#include <string>

#include "engines/standin/home_thread.h"
#include "engines/standin/scripted/scripted_engine.h"
#include "engines/standin/session.h"

namespace vantrel::standin {

namespace {
// At most this many transcript lines are shown; older ones drop off the front.
constexpr size_t kShownLines = 24;

std::wstring Wide(const std::string& utf8) {
  const ustring text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

// Draws a static child window of the host's parent, showing a header, the address, the title and
// the last kShownLines transcript lines. Lines may arrive on any thread: they go into lines_ under
// lock_, and a posted task paints them, while Place and Show paint directly.
class TranscriptView final : public ScriptedView, public std::enable_shared_from_this<TranscriptView> {
 public:
  explicit TranscriptView(std::shared_ptr<HomeThread> home) : home_(std::move(home)) {}
  // The session's listener is cleared before the window goes, so no later line reaches this view.
  ~TranscriptView() override {
    home_->session().SetRecordListener({});
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
  }
  void Listen() {
    // shared_from_this needs an owning shared_ptr, so Listen may run only after make_shared, as
    // ViewHolder's constructor does.
    std::weak_ptr<TranscriptView> weak = shared_from_this();
    home_->session().SetRecordListener([weak](const std::string& line) {
      auto self = weak.lock();
      if (!self) return;
      {
        std::lock_guard<std::mutex> guard(self->lock_);
        // A line longer than 150 characters keeps its first 147 plus three dots. For example, a
        // 200-character line shows 150 characters.
        self->lines_.push_back(line.size() > 150 ? line.substr(0, 147) + "..." : line);
        while (self->lines_.size() > kShownLines) self->lines_.pop_front();
        // Paints are coalesced: while one paint is queued, later lines only join lines_, and that
        // single paint shows them all.
        if (self->refreshPending_) return;
        self->refreshPending_ = true;
      }
      self->home_->Post([weak] {
        if (auto again = weak.lock()) again->Paint();
      });
    });
  }
  void Place(HWND parent, const RECT& bounds, bool visible) override {
    parent_ = parent;
    bounds_ = bounds;
    visible_ = visible;
    Paint();
  }
  void Show(const ustring& address, const ustring& title) override {
    address_ = address;
    title_ = title;
    Paint();
  }

 private:
  void Paint() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Cleared before lines_ is read, so a line arriving during this paint queues another paint.
      refreshPending_ = false;
    }
    // With no parent yet (before Place) or a destroyed one, nothing is drawn, but the pending flag
    // is already cleared.
    if (!parent_ || !IsWindow(parent_)) return;
    // A new parent recreates the child under it, because the old child belongs to the old parent.
    if (!window_ || GetParent(window_) != parent_) {
      if (window_ && IsWindow(window_)) DestroyWindow(window_);
      window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, parent_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
    }
    std::string text = "WebView2 stand-in: the page is played by a scenario.\r\n\r\n";
    text += "Address: " + Utf16ToUtf8(address_) + "\r\n";
    text += "Title:   " + Utf16ToUtf8(title_) + "\r\n\r\n";
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (const auto& line : lines_) text += line + "\r\n";
    }
    // Wide copies UTF-16 code units straight into a wstring, which matches Windows' 16-bit
    // wchar_t.
    SetWindowTextW(window_, Wide(text).c_str());
    MoveWindow(window_, bounds_.left, bounds_.top, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, TRUE);
    // SW_SHOWNA shows the window without activating it, so the host keeps its focus.
    ShowWindow(window_, visible_ ? SW_SHOWNA : SW_HIDE);
  }

  std::shared_ptr<HomeThread> home_;
  std::mutex lock_;
  std::deque<std::string> lines_;
  bool refreshPending_ = false;
  HWND parent_ = nullptr;
  HWND window_ = nullptr;
  RECT bounds_{};
  bool visible_ = false;
  ustring address_, title_;
};

// Owns the shared view (its listener holds it weakly).
class ViewHolder final : public ScriptedView {
 public:
  // Listening starts here, once the TranscriptView is owned by a shared_ptr.
  explicit ViewHolder(std::shared_ptr<TranscriptView> view) : view_(std::move(view)) { view_->Listen(); }
  void Place(HWND parent, const RECT& bounds, bool visible) override { view_->Place(parent, bounds, visible); }
  void Show(const ustring& address, const ustring& title) override { view_->Show(address, title); }

 private:
  std::shared_ptr<TranscriptView> view_;
};
}  // namespace

std::unique_ptr<ScriptedView> ScriptedView::Make(const std::shared_ptr<HomeThread>& home) {
  return std::make_unique<ViewHolder>(std::make_shared<TranscriptView>(home));
}

}  // namespace vantrel::standin
