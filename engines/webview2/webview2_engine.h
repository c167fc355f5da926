#pragma once
// The WebView2 engine: the host's browser-engine interface over the
// WebView2 control. Everything of WebView2 (its COM interfaces, argument
// objects, streams) stays in this folder; the host sees plain values.
#include <memory>

#include "shared/edge/edge_browser.h"
#include "shared/hosting/browser_engine.h"

namespace vantrel {

class TWebView2Engine final : public IBrowserEngine {
 public:
  // Takes the control over and attaches its handlers.
  explicit TWebView2Engine(std::unique_ptr<TCustomEdgeBrowser> browser);
  ~TWebView2Engine() override;
  TWebView2Engine(const TWebView2Engine&) = delete;
  TWebView2Engine& operator=(const TWebView2Engine&) = delete;

  // The control, for the window that places it.
  TCustomEdgeBrowser& Browser() const { return *FBrowser; }

  void SetEvents(TEngineEvents events) override { FEvents = std::move(events); }
  bool Running() const override;
  void ApplySettings(const TEngineSettings& settings) override;
  void OfferAllRequests() override;
  void AddDocumentStartScript(const ustring& script, std::function<void()> done) override;
  void Navigate(const ustring& url) override { FBrowser->Navigate(url); }
  void ExecuteScript(const ustring& script) override { FBrowser->ExecuteScript(script); }
  // As the keys do it: an editing command with a key event, trusted input
  // for the page (a script's execCommand may not paste).
  void RunEditCommand(TEditCommand command) override;
  void Reload() override { FBrowser->Refresh(); }
  void Recreate() override { FBrowser->ReinitializeWebView(); }
  bool PostMessageJson(const ustring& json) override;
  ustring Location() override { return FBrowser->LocationURL(); }
  void Focus() override { FBrowser->SetFocus(); }

 private:
  void WebResourceRequested(TWebResourceRequestedEventArgs* args);
  void WebMessageReceived(TWebMessageReceivedEventArgs* args);
  void NewWindowRequested(TNewWindowRequestedEventArgs* args);
  void PermissionRequested(TPermissionRequestedEventArgs* args);

  TEngineEvents FEvents;
  std::unique_ptr<TCustomEdgeBrowser> FBrowser;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vantrel
