#pragma once
// A web view's pages in a real Chromium: what the host asks of the web view
// goes to the helper as operations, the helper's events come back on the
// user-interface thread and are raised to the host through the web view.
#include <map>
#include <memory>

#include "engines/standin/chromium/helper_link_win32.h"
#include "engines/standin/chromium/page_view_win32.h"
#include "engines/standin/browser_objects.h"
#include "engines/standin/page_engine.h"
#include "engines/standin/scenario.h"
#include "engines/standin/session.h"

namespace vantrel::standin::chromium {

// Starts the helper on the home thread (under Wine a Linux process started
// from a thread that then waits may never run), waits for its Chromium on a
// thread of its own and reports the engine for the environment's one page.
EngineStarter ChromiumEngineStarter(HelperOptions options);

class ChromiumEngine final : public PageEngine, public std::enable_shared_from_this<ChromiumEngine> {
 public:
  // Waits for a launched helper's Chromium (see HelperLink); throws
  // std::runtime_error saying why it did not come. `version` gets
  // Chromium's version text.
  static std::shared_ptr<ChromiumEngine> Start(HelperLaunch& launch, std::shared_ptr<HomeThread> home,
                                               std::string& version);
  ~ChromiumEngine() override;

  // Events flow from the first binding on, delivered on the home thread.
  void Bind(WebView* view) override;
  void Navigate(const ustring& uri) override;
  void AddScript(const ustring& source) override;
  void Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) override;
  void PostJson(const ustring& json) override;
  void PostString(const ustring& text) override;
  void Capture(std::function<void(HRESULT, const std::string&)> done) override;
  void CallDevTools(const std::string& method, const std::string& parametersJson,
                    std::function<void(HRESULT, const ustring&)> done) override;
  void Reload() override;
  void Stop() override;
  void Place(HWND parent, const RECT& bounds, bool visible) override;
  void Focus() override;
  void Close() override;
  bool PlayStep(const std::string& verb, const std::string& argument, std::function<void()> next) override;

 private:
  ChromiumEngine(std::unique_ptr<HelperLink> link, std::shared_ptr<HomeThread> home);
  void Listen();
  void Handle(const std::string& line);
  void Send(const std::string& op) { link_->Send(op); }
  void Answer(const std::string& requestId, const WebView::HostAnswer& answer);
  void RunScript(const std::string& script, std::function<void(HRESULT, const ustring&)> done);
  // A scenario step's script, given up after kStepScriptLimitMs (AnswerWithin).
  void RunStepScript(const std::string& script, ScriptDone done);
  static constexpr unsigned kStepScriptLimitMs = 20000;
  // Completes what waits for the helper when its connection is gone.
  void FailPending();
  void Click(const std::string& selector, std::function<void()> next);
  // A key offered to the host as WebView2 offers it; true when handled.
  bool RaiseAcceleratorKey(UINT message, WPARAM key, LPARAM keyData);

  std::unique_ptr<HelperLink> link_;
  std::shared_ptr<HomeThread> home_;
  WebView* view_ = nullptr;
  PageView pageView_;
  std::map<int, std::function<void(HRESULT, const ustring&)>> executions_;
  std::map<int, std::function<void(HRESULT, const std::string&)>> captures_;
  std::map<int, std::function<void(HRESULT, const ustring&)>> devToolsCalls_;
  std::map<int, std::function<void()>> steps_;
  int nextId_ = 1;
  int width_ = 0, height_ = 0;
  bool screencasting_ = false;
  bool navigated_ = false;
  bool closed_ = false;
  bool failed_ = false;
  bool listening_ = false;
  bool connected_ = true;
};

}  // namespace vantrel::standin::chromium
