/*
 * Runs the form's core with no window. The constructor wraps a TestBrowser in a TWebView2Engine
 * and hands that engine to TBrowserFormCore. The overridden window-side hooks only count calls or
 * record their arguments in public fields that tests assert on. Work the core posts to its UI
 * thread lands in the browser's queue, so it runs only when a test calls Browser().Settle(). Now()
 * returns the public now field, which the test moves by hand.
 */
#pragma once
// A browser host form without a window: the test browser inside, and the
// window-side hooks recorded.
#include <memory>
#include <utility>
#include <vector>

#include "engines/webview2/webview2_engine.h"
#include "shared/hosting/browser_form_core.h"
#include "tests/unit/test_browser.h"

namespace vantrel::test {

class TestForm : public TBrowserFormCore {
 public:
  explicit TestForm(std::shared_ptr<standin::Session> session)
      : TBrowserFormCore(std::make_unique<TWebView2Engine>(std::make_unique<TestBrowser>(std::move(session)))) {}
  // DestroyBrowser is called here rather than left to the base destructor, so any hook it reaches
  // still dispatches to this class's overrides.
  ~TestForm() override { DestroyBrowser(); }
  TestBrowser& Browser() { return static_cast<TestBrowser&>(static_cast<TWebView2Engine&>(Engine()).Browser()); }

  int progressHidden = 0, focusMoved = 0, parentFocused = 0;
  std::vector<std::pair<ustring, ustring>> started;
  std::vector<bool> userInitiated;
  size_t running = 0;  // child instances said to run

 protected:
  void HideProgressBar() override { ++progressHidden; }
  void FocusParentOfParent() override { ++focusMoved; }
  void FocusParent() override { ++parentFocused; }
  ustring OwnExecutablePath() const override { return u"C:\\Apps\\Demo.exe"; }
  void StartProcess(const ustring& exe, const std::vector<ustring>& args, bool user) override {
    started.emplace_back(exe, NewWindowParameters(args));
    userInitiated.push_back(user);
  }
  size_t RunningChildInstances() const override { return running; }
  ustring ExternalScriptText() const override { return u"window.vtl = {};"; }
  void PostToUiThread(std::function<void()> work) override { Browser().Later(std::move(work)); }
  TRecoveryBudget::Clock::time_point Now() const override { return now; }

 public:
  TRecoveryBudget::Clock::time_point now{};
};

}  // namespace vantrel::test
