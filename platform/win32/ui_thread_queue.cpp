/*
 * Runs posted procedures later on the thread that built the queue, through a hidden message
 * window. Post moves each procedure to the heap and posts its pointer as the lParam of
 * kRunMessage. WindowProc takes that pointer back into a unique_ptr and finds the queue through
 * the window's user data. Run then calls the procedure and catches anything it throws. The
 * destructor detaches the queue before draining, so late messages only free their procedures.
 */
#include "platform/win32/ui_thread_queue.h"

#include <exception>
#include <memory>

#include "platform/swallowed_errors.h"
#include "platform/win32/message_window.h"

namespace vantrel::win32 {

namespace {
constexpr wchar_t kClassName[] = L"VantrelUiThreadQueue";
constexpr UINT kRunMessage = WM_APP + 0x51;
}  // namespace

UiThreadQueue::UiThreadQueue()
    : thread_(GetCurrentThreadId()), window_(win32::CreateMessageWindow(kClassName, WindowProc, this)) {}

UiThreadQueue::~UiThreadQueue() {
  if (!window_) return;
  // Once this is cleared, any message still handled finds no queue, so it frees its procedure
  // instead of calling into a destroyed object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  // Procedures still queued are dropped with their messages.
  MSG message;
  // Each pending lParam is a heap procedure from Post, so it is deleted here to avoid leaking it.
  while (PeekMessageW(&message, window_, kRunMessage, kRunMessage, PM_REMOVE)) {
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  }
  DestroyWindow(window_);
}

void UiThreadQueue::Post(std::function<void()> work) {
  auto* posted = new std::function<void()>(std::move(work));
  // When posting fails, no window procedure will ever own the pointer, so it is freed here and the
  // work is dropped.
  if (!PostMessageW(window_, kRunMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void UiThreadQueue::Run(std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    // A std::exception is also handed to onError when one is set; any other throw is only
    // reported.
    ReportSwallowedError("a procedure run later on the UI thread");
    if (onError) onError(error);
  } catch (...) {
    ReportSwallowedError("a procedure run later on the UI thread");
  }
}

LRESULT CALLBACK UiThreadQueue::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMessage) {
    // Taking ownership first frees the procedure on every path, including when the queue is
    // already detached.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
    auto* queue = reinterpret_cast<UiThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue && work) queue->Run(*work);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vantrel::win32
