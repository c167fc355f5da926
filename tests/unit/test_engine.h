#pragma once
// An in-process browser engine for the host's tests: it records what the
// host asks of it and raises the events a test gives it, so the host's
// policies are tested without COM or a browser.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared/hosting/browser_engine.h"

namespace vantrel::test {

class TestEngine final : public IBrowserEngine {
 public:
  std::vector<std::string> calls;  // what the host asked, in order
  ustring location;
  bool running = false;
  TEngineEvents events;

  void SetEvents(TEngineEvents value) override { events = std::move(value); }
  bool Running() const override { return running; }
  void ApplySettings(const TEngineSettings& settings) override {
    calls.push_back(std::string("settings devTools=") + (settings.devTools ? "1" : "0") +
                    " menus=" + (settings.defaultContextMenus ? "1" : "0"));
  }
  void OfferAllRequests() override { calls.push_back("offer all requests"); }
  void AddDocumentStartScript(const ustring& script, std::function<void()> done) override {
    calls.push_back("script " + Utf16ToUtf8(script));
    done();
  }
  void Navigate(const ustring& url) override {
    calls.push_back("navigate " + Utf16ToUtf8(url));
    location = url;
  }
  void ExecuteScript(const ustring& script) override { calls.push_back("execute " + Utf16ToUtf8(script)); }
  void Reload() override { calls.push_back("reload"); }
  void Recreate() override { calls.push_back("recreate"); }
  bool PostMessageJson(const ustring& json) override {
    calls.push_back("post " + Utf16ToUtf8(json));
    return running;
  }
  ustring Location() override { return location; }
  void Focus() override { calls.push_back("focus"); }

  // The engine came up (or not); a top-level document from `url` loaded.
  void Create(bool ready = true) {
    running = ready;
    events.created(ready, ready ? ustring() : u"error 0x80004005");
  }
  void Load(const ustring& url, bool errorPage = false) {
    location = url;
    events.documentLoading(errorPage);
    events.navigationCompleted(errorPage ? TNavigationOutcome::Failed : TNavigationOutcome::Succeeded);
  }
  std::optional<TResourceAnswer> Request(const ustring& uri, const ustring& method = u"GET",
                                         std::vector<std::pair<ustring, ustring>> headers = {}) {
    TEngineRequest request;
    request.Uri = uri;
    request.Method = method;
    request.Header = [headers](const char16_t* name) {
      for (const auto& [key, value] : headers)
        if (key == name) return value;
      return ustring();
    };
    return events.resourceRequested(request);
  }
};

}  // namespace vantrel::test
