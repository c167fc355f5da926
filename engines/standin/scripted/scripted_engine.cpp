/*
 * Answers a web view's requests without a browser. Each request is posted to the home thread and
 * answered there from the session's Config, so no completion runs inside the host's call. For
 * Navigate and Reload, the bound WebView plays the navigation's events itself. After a Navigate
 * completes, the engine repaints its ScriptedView and tells the scenario that the host navigated.
 * Bind must supply a view before navigations do anything, and the posted work holds the engine
 * weakly, so an engine released meanwhile simply skips the work.
 */
#include "engines/standin/scripted/scripted_engine.h"

#include "engines/standin/browser_objects.h"
#include "engines/standin/page_actions.h"
#include "engines/standin/scenario.h"

namespace vantrel::standin {

ScriptedEngine::ScriptedEngine(std::shared_ptr<HomeThread> home)
    : home_(std::move(home)), pageView_(ScriptedView::Make(home_)) {}

ScriptedEngine::~ScriptedEngine() = default;

void ScriptedEngine::Navigate(const ustring& uri) {
  // Held weakly so the posted work does not keep the engine alive. The work does nothing once the
  // engine or its view is gone, or once the view is closed.
  std::weak_ptr<ScriptedEngine> weak = weak_from_this();
  home_->Post([weak, uri] {
    auto self = weak.lock();
    if (!self || !self->view_ || self->view_->Closed()) return;
    auto home = self->home_;
    self->view_->PlayNavigation(uri, true, [weak, home] {
      if (auto again = weak.lock()) again->Refresh();
      // The scenario is told even if the engine is gone by now, because the home thread is
      // captured strongly.
      home->session().scenario().HostNavigated(home);
    });
  });
}

void ScriptedEngine::Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) {
  Session& session = home_->session();
  const std::string text = Utf16ToUtf8(script);
  // Each configured pair whose script equals the executed text (compared as UTF-8) posts its
  // message, in config order. Duplicates post once each. All of them are queued before the
  // result's completion below.
  for (const auto& [expected, message] : session.config().scriptMessages) {
    if (expected != text) continue;
    const ustring json = Utf8ToUtf16(message);
    home_->Post([&session, json] { PageActions(session).PostMessageJson(json); });
  }
  // Every script gets the same configured result text, whether or not a message matched.
  const ustring result = Utf8ToUtf16(session.config().scriptResult);
  home_->Post([done, result] { done(S_OK, result); });
}

// No browser runs here: a method answers with an empty result object.
void ScriptedEngine::CallDevTools(const std::string&, const std::string&,
                                  std::function<void(HRESULT, const ustring&)> done) {
  home_->Post([done] { done(S_OK, u"{}"); });
}

void ScriptedEngine::Capture(std::function<void(HRESULT, const std::string&)> done) {
  // A fixed byte string stands in for the image, whatever format the host asked for.
  home_->Post([done] { done(S_OK, std::string("\x89PNG\r\n\x1a\nstand-in-preview")); });
}

void ScriptedEngine::Reload() {
  // The page shown is loaded again, as a page would be.
  std::weak_ptr<ScriptedEngine> weak = weak_from_this();
  home_->Post([weak] {
    auto self = weak.lock();
    if (!self || !self->view_ || self->view_->Closed()) return;
    LPWSTR source = nullptr;
    // Reloads whatever address the view reports now. Unlike Navigate, it neither repaints the page
    // view nor tells the scenario anything.
    self->view_->get_Source(&source);
    self->view_->PlayNavigation(TakeCoTaskString(source), true);
  });
}

void ScriptedEngine::Place(HWND parent, const RECT& bounds, bool visible) {
  pageView_->Place(parent, bounds, visible);
  // Repaints at once, so the new place shows the current address and title.
  Refresh();
}

void ScriptedEngine::Refresh() {
  // Before Bind, or once the view is closed, the page view keeps what it last showed.
  if (!view_ || view_->Closed()) return;
  LPWSTR source = nullptr, title = nullptr;
  view_->get_Source(&source);
  view_->get_DocumentTitle(&title);
  pageView_->Show(TakeCoTaskString(source), TakeCoTaskString(title));
}

EngineStarter ScriptedEngineStarter() {
  return [](const std::shared_ptr<HomeThread>& home, EngineStarted started) {
    // Reports at once, on the calling thread, with the configured environment result and an empty
    // version text. The maker gives each web view its own engine on the home thread it is asked
    // for.
    started(
        home->session().config().environmentResult,
        [](const std::shared_ptr<HomeThread>& forHome) -> std::shared_ptr<PageEngine> {
          return std::make_shared<ScriptedEngine>(forHome);
        },
        "");
  };
}

}  // namespace vantrel::standin
