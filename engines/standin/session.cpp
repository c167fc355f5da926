#include "engines/standin/session.h"

#include "engines/standin/browser_objects.h"
#include "engines/standin/json_text.h"
#include "engines/standin/scenario.h"
#include "engines/standin/system.h"

namespace vantrel::standin {

std::shared_ptr<Session> Session::Create(Config config) {
  // The constructor is private, which make_shared cannot reach, so new is used. The session must
  // live in a shared_ptr because CreateEnvironment calls shared_from_this.
  return std::shared_ptr<Session>(new Session(std::move(config)));
}

Session::Session(Config config) : config_(std::move(config)), scenario_(std::make_unique<Scenario>(*this)) {}

Session::~Session() = default;

void Session::Record(const std::string& jsonObject) {
  transcript_.Record(jsonObject);
  // The listener is copied under the lock and called outside it, so a listener that records or
  // sets a listener does not deadlock.
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard<std::mutex> guard(listenerLock_);
    listener = listener_;
  }
  if (listener) listener(jsonObject);
}

void Session::Violation(const std::string& rule, const std::string& detail) {
  ++violations_;
  Record("{\"violation\":" + J(rule) + ",\"detail\":" + J(detail) + "}");
}

void Session::SetRecordListener(std::function<void(const std::string&)> listener) {
  std::lock_guard<std::mutex> guard(listenerLock_);
  listener_ = std::move(listener);
}

WebView* Session::CurrentWebView() const { return current_ ? current_->TheWebView() : nullptr; }

void Session::AddHome(const std::shared_ptr<HomeThread>& home) {
  std::lock_guard<std::mutex> guard(homesLock_);
  homes_.push_back(home);
}

size_t Session::Pump() {
  size_t ran = 0;
  // Repeats until a round runs nothing, so work queued by work just run is pumped too. Home
  // threads that are gone are skipped, because only weak pointers are kept.
  for (;;) {
    std::vector<std::shared_ptr<HomeThread>> homes;
    {
      std::lock_guard<std::mutex> guard(homesLock_);
      for (const auto& weak : homes_) {
        if (auto home = weak.lock()) homes.push_back(std::move(home));
      }
    }
    size_t round = 0;
    for (const auto& home : homes) round += home->Pump();
    if (round == 0) return ran;
    ran += round;
  }
}

HRESULT Session::CreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                                   EngineStarter starter) {
  Record("{\"call\":\"CreateCoreWebView2Environment\"}");
  // Checked first, so an apartment refusal is recorded even when the config would fail the call
  // anyway.
  if (const HRESULT apartment = CallerApartment(); FAILED(apartment)) {
    Violation("apartment",
              "CreateCoreWebView2Environment called on a thread that is not a single-threaded apartment (" +
                  Hex(apartment) + ")");
    return apartment;
  }
  // A configured call failure returns without starting an engine or calling the handler.
  if (FAILED(config_.environmentCallResult)) return config_.environmentCallResult;
  if (!handler) return E_POINTER;
  auto home = HomeThread::OnThisThread(shared_from_this());
  // The handler is shared into the closures so that it lives until the completion runs.
  auto keep = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::Share(handler);
  if (!starter) starter = ScriptedEngineStarter();
  starter(home, [home, keep](HRESULT result, EngineMaker engines, std::string version) {
    // Reported from any thread; completed on the home thread, later.
    home->Post([home, keep, result, engines, version] {
      if (FAILED(result)) {
        // On failure the handler gets a null environment.
        home->Dispatch("CreateCoreWebView2Environment completion", [&] { keep->Invoke(result, nullptr); });
        return;
      }
      auto environment = ComPtr<Environment>::Attach(new Environment(home, engines, version));
      home->Dispatch("CreateCoreWebView2Environment completion", [&] { keep->Invoke(S_OK, environment.Get()); });
    });
  });
  return S_OK;
}

}  // namespace vantrel::standin
