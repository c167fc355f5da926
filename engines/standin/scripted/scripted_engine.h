#pragma once
// The scripted engine: no browser. Pages are played by the scenario and the
// test; what the host asks is answered as configured (Config): a script's
// result and the message it makes the page post, a capture, navigations
// played as a page would make them.
#include <memory>

#include "engines/standin/page_engine.h"

namespace vantrel::standin {

class HomeThread;

// What the scripted engine shows where the page would be: the address, the
// title and the latest transcript lines (Windows; nothing natively).
class ScriptedView {
 public:
  static std::unique_ptr<ScriptedView> Make(const std::shared_ptr<HomeThread>& home);
  virtual ~ScriptedView() = default;
  virtual void Place(HWND parent, const RECT& bounds, bool visible) = 0;
  virtual void Show(const ustring& address, const ustring& title) = 0;
};

class ScriptedEngine final : public PageEngine, public std::enable_shared_from_this<ScriptedEngine> {
 public:
  explicit ScriptedEngine(std::shared_ptr<HomeThread> home);
  ~ScriptedEngine() override;
  void Bind(WebView* view) override { view_ = view; }
  void Navigate(const ustring& uri) override;
  void AddScript(const ustring&) override {}
  void Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) override;
  void PostJson(const ustring&) override {}
  void PostString(const ustring&) override {}
  void Capture(std::function<void(HRESULT, const std::string&)> done) override;
  void CallDevTools(const std::string& method, const std::string& parametersJson,
                    std::function<void(HRESULT, const ustring&)> done) override;
  void Reload() override;
  void Stop() override {}
  void Place(HWND parent, const RECT& bounds, bool visible) override;
  void Focus() override {}
  void Close() override {}
  bool PlayStep(const std::string&, const std::string&, std::function<void()>) override { return false; }

 private:
  void Refresh();

  std::shared_ptr<HomeThread> home_;
  WebView* view_ = nullptr;
  std::unique_ptr<ScriptedView> pageView_;
};

}  // namespace vantrel::standin
