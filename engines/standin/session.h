#pragma once
// One run of the WebView2 stand-in: its configuration, its transcript, the
// scenario it plays and the objects alive. The loader library keeps one for
// its process (made from the environment at the first call); native tests
// make their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engines/standin/home_thread.h"
#include "engines/standin/transcript.h"
#include "shared/base/ustring.h"
#include "platform/webview2/webview2.h"

namespace vantrel::standin {

class Controller;
class PageEngine;
class Scenario;
class WebView;

// How creations go and what the scripted page answers; set before creating.
struct Config {
  HRESULT environmentResult = S_OK;      // completion code of the environment
  HRESULT environmentCallResult = S_OK;  // what CreateCoreWebView2Environment returns
  HRESULT controllerCallResult = S_OK;   // what CreateCoreWebView2Controller returns
  HRESULT controllerResult = S_OK;       // completion code of the controller
  HRESULT coreWebView2Result = S_OK;     // get_CoreWebView2
  HRESULT settingsResult = S_OK;         // get_Settings
  std::string browserVersion = "120.0.2210.91";
  uint32_t browserProcessId = 4242;
  std::string documentTitle = "Stand-in Page";
  // The result ExecuteScript hands to its completion (JSON text).
  std::string scriptResult = "null";
  // The page's answer to a script: when the host executes exactly this
  // script, the page posts this JSON message.
  std::vector<std::pair<std::string, std::string>> scriptMessages;
  // Whether the browser offers ICoreWebView2_22 (filters for every frame and
  // worker), as current runtimes do.
  bool offersWebView22 = false;
  // How long a document-creation script takes to be in effect (its
  // completion comes then): WebView2 adds it asynchronously.
  unsigned scriptCompletionDelayMs = 0;
};

// Starts the engine that will run an environment's pages and reports, from
// any thread, whether it came up: the result, a maker of page engines (one
// per web view) and the browser's version text.
using EngineMaker = std::function<std::shared_ptr<PageEngine>(const std::shared_ptr<HomeThread>&)>;
using EngineStarted = std::function<void(HRESULT, EngineMaker, std::string version)>;
using EngineStarter = std::function<void(const std::shared_ptr<HomeThread>&, EngineStarted)>;

class Session : public std::enable_shared_from_this<Session> {
 public:
  static std::shared_ptr<Session> Create(Config config = {});
  ~Session();

  Config& config() { return config_; }
  Transcript& transcript() { return transcript_; }
  void Record(const std::string& jsonObject);
  // A breach of WebView2's contract by the host: recorded, and counted.
  void Violation(const std::string& rule, const std::string& detail);
  int Violations() const { return violations_; }
  // Called with every recorded line (the scripted engine shows them).
  void SetRecordListener(std::function<void(const std::string&)> listener);

  // The loader's entry point, on the caller's thread: refuses a thread that
  // is not a single-threaded apartment as WebView2 does, and completes
  // through that thread's message queue, never inside the call. Without a
  // starter the pages run in the scripted engine.
  HRESULT CreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                            EngineStarter starter = {});

  // Natively: runs the work the stand-in queued, also work queued meanwhile.
  size_t Pump();

  Controller* CurrentController() const { return current_; }
  void SetCurrentController(Controller* controller) { current_ = controller; }
  WebView* CurrentWebView() const;
  Scenario& scenario() { return *scenario_; }

  int LiveObjects() const { return live_; }
  void AddLive(int delta) { live_ += delta; }
  int64_t NextToken() { return nextToken_++; }
  void AddHome(const std::shared_ptr<HomeThread>& home);
  // Keeps a system resource (a claim on a shared browser) as long as the session.
  void KeepForLife(std::shared_ptr<void> resource) { kept_.push_back(std::move(resource)); }

 private:
  explicit Session(Config config);

  Config config_;
  Transcript transcript_;
  std::unique_ptr<Scenario> scenario_;
  std::mutex listenerLock_;
  std::function<void(const std::string&)> listener_;
  Controller* current_ = nullptr;  // not owned: it goes when the host lets it go
  std::atomic<int> live_{0};
  std::atomic<int64_t> nextToken_{1};
  std::atomic<int> violations_{0};
  std::mutex homesLock_;
  std::vector<std::weak_ptr<HomeThread>> homes_;
  std::vector<std::shared_ptr<void>> kept_;
};

// The scripted engine's starter: up at once, one scripted page per web view.
EngineStarter ScriptedEngineStarter();

}  // namespace vantrel::standin
