#pragma once
// The browser control with a window system of the test's own: a UI queue the
// test runs with Settle(), and the WebView2 stand-in as the loader, on the
// test's thread.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engines/standin/page_actions.h"
#include "engines/standin/session.h"
#include "platform/com_text.h"
#include "platform/memory_istream.h"
#include "shared/edge/edge_browser.h"

namespace vantrel::test {

constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);

// A stand-in session that keeps its transcript for the test to read.
inline std::shared_ptr<standin::Session> NewStandInSession() {
  auto session = standin::Session::Create();
  session->transcript().KeepLines(true);
  return session;
}

// What a test of the browser's host needs of the stand-in: the session, the
// page's hands and what was recorded.
struct StandInFixture {
  std::shared_ptr<standin::Session> session = NewStandInSession();
  standin::PageActions Page() const { return standin::PageActions(*session); }
  std::vector<std::string> Transcript() const { return session->transcript().Lines(); }
};

class TestBrowser : public TCustomEdgeBrowser {
 public:
  explicit TestBrowser(std::shared_ptr<standin::Session> session) : session_(std::move(session)) {}
  ~TestBrowser() override { Destroy(); }

  RECT client{0, 0, 801, 600};
  bool loaderMissing = false;
  bool acceptShortCut = false;
  std::vector<bool> selectNext;
  std::vector<UINT> shortCutMessages;
  std::vector<uint32_t> endedProcesses;
  std::vector<std::string> raised;  // errors that reached the UI loop
  int environmentRequests = 0;

  // Runs queued UI work and the stand-in's pending work until both are idle.
  void Settle() {
    for (int round = 0; round < 100; ++round) {
      bool ran = session_->Pump() > 0;
      while (!queue_.empty()) {
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        ran = true;
        work();
      }
      if (!ran) return;
    }
  }
  standin::Session& session() const { return *session_; }
  // Work of the UI thread, run by Settle().
  void Later(std::function<void()> work) { queue_.push_back(std::move(work)); }
  // The page's hands: what the page does, played on this browser.
  standin::PageActions Page() const { return standin::PageActions(*session_); }
  std::vector<std::string> Transcript() const { return session_->transcript().Lines(); }

 protected:
  HWND NativeHandle() override { return reinterpret_cast<HWND>(0x1234); }
  RECT ClientRect() override { return client; }
  void SelectNext(bool forward) override { selectNext.push_back(forward); }
  bool IsShortCut(UINT message, WPARAM, LPARAM) override {
    shortCutMessages.push_back(message);
    return acceptShortCut;
  }
  void PostToUiThread(std::function<void()> work) override { queue_.push_back(std::move(work)); }
  HRESULT LoaderCreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) override {
    ++environmentRequests;
    return loaderMissing ? E_FAIL : session_->CreateEnvironment(handler);
  }
  HRESULT LoaderGetBrowserVersionString(LPWSTR* version) override {
    if (loaderMissing) return E_FAIL;
    *version = MakeCoTaskString(u"119.0.1.2");
    return S_OK;
  }
  HRESULT OpenFileStream(const ustring& path, IStream** stream) override {
    if (path == u"Z:\\no\\such\\folder\\shot.png") return kAccessDenied;
    *stream = TMemoryIStream::Owning({}).Detach();
    return S_OK;
  }
  void EndBrowserProcess(uint32_t id) override { endedProcesses.push_back(id); }
  void HandleException(const EEdgeError& e) override {
    raised.push_back(std::string(e.what()) + "|" + std::to_string(static_cast<unsigned>(e.ErrorCode())));
  }

 private:
  std::shared_ptr<standin::Session> session_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vantrel::test
