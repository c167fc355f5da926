#pragma once
// The engine that runs a web view's pages, behind the one WebView2 object
// model: what the host asks of the web view is passed on here, and the
// engine reports what its page does through the web view's Raise* methods
// (on the home thread). Two engines: the scripted one (deterministic cases
// and faults) and a real Chromium.
#include <functional>
#include <string>

#include "shared/base/ustring.h"
#include "platform/webview2/webview2.h"

namespace vantrel::standin {

class WebView;

class PageEngine {
 public:
  virtual ~PageEngine() = default;
  // The web view whose events this engine raises (nullptr: it is gone).
  virtual void Bind(WebView* view) = 0;
  virtual void Navigate(const ustring& uri) = 0;
  // A document-creation script now in effect: documents created from now
  // on run it before their own scripts.
  virtual void AddScript(const ustring& source) = 0;
  // `done` gets the result as JSON ("null" when the script threw).
  virtual void Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) = 0;
  virtual void PostJson(const ustring& json) = 0;
  virtual void PostString(const ustring& text) = 0;
  // A DevTools protocol method with its parameters (JSON); `done` gets its
  // result object as JSON.
  virtual void CallDevTools(const std::string& method, const std::string& parametersJson,
                            std::function<void(HRESULT, const ustring&)> done) = 0;
  // `done` gets the PNG bytes of the page as shown.
  virtual void Capture(std::function<void(HRESULT, const std::string&)> done) = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  // Where the page is shown: the host's window and the control's area in it.
  virtual void Place(HWND parent, const RECT& bounds, bool visible) = 0;
  virtual void Focus() = 0;
  virtual void Close() = 0;
  // Scenario steps only this engine can play (a real page's click, probe,
  // ...); false for steps it does not know. `next` runs when the step is done.
  virtual bool PlayStep(const std::string& verb, const std::string& argument, std::function<void()> next) = 0;
};

}  // namespace vantrel::standin
