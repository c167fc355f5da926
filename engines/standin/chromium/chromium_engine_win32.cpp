/*
 * Drives one page in the helper's Chromium. Host calls become JSON operation lines sent through
 * HelperLink, and the helper's event lines are raised on the WebView. ChromiumEngineStarter
 * launches the helper, then a worker thread waits in Start and reports the engine. Lines arrive on
 * the link's reader thread. Picture frames are decoded there, and every other line is posted to
 * the home thread, where Handle dispatches on its kind. Calls that wait for an answer store their
 * callback under a fresh id from nextId_. The answer with that id takes it out, and FailPending
 * completes whatever remains when the connection ends.
 */
#include "engines/standin/chromium/chromium_engine_win32.h"

#include <objbase.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "engines/standin/browser_objects.h"
#include "engines/standin/chromium/base64.h"
#include "engines/standin/chromium/net_errors.h"
#include "engines/standin/wine_paths_win32.h"
#include "engines/standin/json_text.h"
#include "engines/standin/page_actions.h"
#include "shared/base/json_quote.h"

namespace vantrel::standin::chromium {

namespace {

// Text, Flag and Number fall back to an empty string, false or 0 when the member is absent or of
// another type, so a malformed event yields defaults rather than an error.
std::string Text(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  return member != object.MemberEnd() && member->value.IsString()
             ? std::string(member->value.GetString(), member->value.GetStringLength())
             : std::string();
}

bool Flag(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  return member != object.MemberEnd() && member->value.IsBool() && member->value.GetBool();
}

int Number(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  return member != object.MemberEnd() && member->value.IsInt() ? member->value.GetInt() : 0;
}

// The paths of File objects posted beside a message, as Windows paths.
std::vector<std::optional<ustring>> PostedFiles(const rapidjson::Value& event) {
  std::vector<std::optional<ustring>> files;
  const auto member = event.FindMember("files");
  if (member == event.MemberEnd() || !member->value.IsArray()) return files;
  // One slot per array entry keeps positions matching the posted File objects; a non-string entry
  // leaves an empty slot.
  for (const auto& entry : member->value.GetArray()) {
    if (entry.IsString()) {
      files.emplace_back(WindowsPathOf(std::string(entry.GetString(), entry.GetStringLength())));
    } else {
      files.emplace_back(std::nullopt);
    }
  }
  return files;
}

// The completion waiting for answer `id`, taken out (empty if none).
template <typename Completions>
typename Completions::mapped_type TakePending(Completions& pending, int id) {
  // The entry is erased before it is returned, so a repeated id, or an answer after FailPending,
  // finds nothing and is dropped.
  const auto it = pending.find(id);
  if (it == pending.end()) return {};
  auto done = std::move(it->second);
  pending.erase(it);
  return done;
}

// A click as the person's mouse makes it: through the system's input queue
// to whatever window is at that point of the screen. The move goes in the
// same queue, so the press happens where the pointer arrived.
void ClickAtScreen(POINT point) {
  // Absolute virtual-desk coordinates run from 0 to 65535 across the whole virtual screen, so the
  // point is first made relative to its left and top edges. For example, width 1920, left 0 and x
  // 960 give 960*65535/1919 ≈ 32784.
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // A width or height of 1 would divide by zero below, so no click is sent.
  if (width <= 1 || height <= 1) return;
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x - left) * 65535LL / (width - 1));
    input.mi.dy = static_cast<LONG>((point.y - top) * 65535LL / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_MOVE;
  }
  // All three events carry the same point and move flags; the second adds the press and the third
  // the release.
  inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
  SendInput(3, inputs, sizeof(INPUT));
}

// Milliseconds since this process started (for the first-paint figure).
long long MsSinceStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // Creation time and now are both FILETIME counts of 100-nanosecond units, so their difference
  // divided by 10000 is milliseconds.
  return (ticks(now) - ticks(created)) / 10000;
}

// Each UTF-16 unit goes as a Unicode press and release with wScan holding the unit, so the
// keyboard layout plays no part; a surrogate pair goes as its two units.
void TypeText(const ustring& text) {
  std::vector<INPUT> inputs;
  for (const char16_t c : text) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(c);
    input.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(input);
    input.ki.dwFlags |= KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  // One SendInput call keeps other input from slipping between these events; empty text sends
  // nothing.
  if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

std::shared_ptr<ChromiumEngine> ChromiumEngine::Start(HelperLaunch& launch, std::shared_ptr<HomeThread> home,
                                                      std::string& version) {
  std::string ready;
  // Connect blocks until the helper's ready line arrives or the deadline passes, and throws on
  // failure. A ready line that does not parse still yields an engine, only without a version or a
  // process record.
  auto link = HelperLink::Connect(launch, ready);
  rapidjson::Document document;
  if (!document.Parse(ready.c_str()).HasParseError() && document.IsObject()) {
    version = Text(document, "version");
    const auto pids = document.FindMember("pids");
    // Whoever ends these processes in a test ends exactly these.
    if (pids != document.MemberEnd() && pids->value.IsObject()) {
      // A missing pid becomes 0 in the record.
      home->session().Record(
          "{\"event\":\"engine-processes\",\"helper\":" + std::to_string(Number(pids->value, "helper")) +
          ",\"browser\":" + std::to_string(Number(pids->value, "browser")) + "}");
    }
  }
  // The constructor is private, so make_shared cannot reach it. The engine must live in a
  // shared_ptr because Listen and the callbacks rely on weak_from_this.
  return std::shared_ptr<ChromiumEngine>(new ChromiumEngine(std::move(link), std::move(home)));
}

EngineStarter ChromiumEngineStarter(HelperOptions options) {
  return [options](const std::shared_ptr<HomeThread>& home, EngineStarted started) {
    Session& session = home->session();
    session.Record("{\"call\":\"CreateCoreWebView2Environment\",\"engine\":\"chromium\"}");
    // fail writes the reason to stderr and the session, then reports E_FAIL with no page factory
    // and no version.
    const auto fail = [&session, started](const std::string& reason) {
      std::fprintf(stderr, "WebView2 stand-in: %s\n", reason.c_str());
      session.Record("{\"event\":\"engine-failed\",\"reason\":" + JsonQuoteUtf8(reason) + "}");
      started(E_FAIL, {}, "");
    };
    std::shared_ptr<HelperLaunch> launch;
    try {
      // Launch throws on socket or process errors. The reason goes out through fail, and no worker
      // thread is started.
      launch = HelperLink::Launch(options);
    } catch (const std::exception& error) {
      return fail(error.what());
    }
    // Waiting takes seconds: not on the home thread, which must go on pumping.
    std::thread([home, launch, started, fail] {
      // The thread holds home and launch by shared_ptr, so both outlive this call; it is detached
      // and calls started exactly once.
      std::string version;
      std::shared_ptr<ChromiumEngine> engine;
      try {
        engine = ChromiumEngine::Start(*launch, home, version);
      } catch (const std::exception& error) {
        return fail(error.what());
      }
      // One page an environment: the first web view gets it.
      auto given = std::make_shared<bool>(false);
      started(
          S_OK,
          [engine, given](const std::shared_ptr<HomeThread>&) -> std::shared_ptr<PageEngine> {
            // Any later web view on this environment gets nullptr.
            if (*given) return nullptr;
            *given = true;
            return engine;
          },
          version);
    }).detach();
  };
}

void ChromiumEngine::Bind(WebView* view) {
  // view_ may be replaced or cleared later, but Listen runs only once. Events arriving while view_
  // is null take the no-host branch of Handle.
  view_ = view;
  if (view && !listening_) {
    listening_ = true;
    Listen();
  }
}

// Both PageView callbacks capture this; pageView_ is a member, so it cannot outlive the engine
// they point to.
ChromiumEngine::ChromiumEngine(std::unique_ptr<HelperLink> link, std::shared_ptr<HomeThread> home)
    : link_(std::move(link)),
      home_(std::move(home)),
      pageView_(
          [this](const std::string& op) { Send(op); },
          [this](UINT message, WPARAM key, LPARAM keyData) { return RaiseAcceleratorKey(message, key, keyData); }) {}

bool ChromiumEngine::RaiseAcceleratorKey(UINT message, WPARAM key, LPARAM keyData) {
  // Any message other than the first three is treated as a system key up.
  const COREWEBVIEW2_KEY_EVENT_KIND kind = message == WM_KEYDOWN      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
                                           : message == WM_KEYUP      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP
                                           : message == WM_SYSKEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                                                                      : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
  return PageActions(home_->session()).AcceleratorKey(kind, static_cast<UINT>(key), static_cast<INT>(keyData));
}

ChromiumEngine::~ChromiumEngine() {
  // The link goes first: its destructor shuts the socket and joins the reader, so no new lines are
  // posted while the pending callbacks are failed.
  link_.reset();
  // Whoever waits for an answer (a scenario step) hears that none will come.
  FailPending();
}

void ChromiumEngine::Listen() {
  // Both callbacks run on the link's reader thread and hold only weak pointers, so a task queued
  // for an engine or home thread that is gone does nothing.
  std::weak_ptr<ChromiumEngine> weak = weak_from_this();
  std::weak_ptr<HomeThread> home = home_;
  const auto Post = [home](std::function<void()> work, unsigned delayMs = 0) {
    if (auto thread = home.lock()) thread->Post(std::move(work), delayMs);
  };
  link_->Listen(
      [weak, Post](std::string line) {
        // Pictures are decoded here, off the user-interface thread.
        if (line.compare(0, 13, "{\"ev\":\"frame\"") == 0) {
          // COM is initialised once per reader thread, on the first frame; if that fails, every
          // frame is dropped.
          static thread_local const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
          rapidjson::Document frame;
          Picture picture;
          // Iterative parsing keeps a large or deep line from using stack in proportion to its
          // nesting.
          if (!comReady || frame.Parse<rapidjson::kParseIterativeFlag>(line.c_str(), line.size()).HasParseError() ||
              !frame.IsObject() || !DecodePicture(Base64Decode(Text(frame, "jpeg")), picture))
            return;
          // The shared_ptr lets the copyable task carry the decoded picture.
          auto shared = std::make_shared<Picture>(std::move(picture));
          Post([weak, shared] {
            auto self = weak.lock();
            if (!self) return;
            // The first frame shown is recorded as first paint, timed from the start of the
            // process.
            if (!self->pageView_.Painted())
              self->home_->session().Record("{\"event\":\"first-paint\",\"ms\":" + std::to_string(MsSinceStart()) +
                                            "}");
            self->pageView_.Show(std::move(*shared));
          });
          return;
        }
        // Every other line is copied into a task and handled on the home thread.
        Post([weak, line] {
          if (auto self = weak.lock()) self->Handle(line);
        });
      },
      [weak, Post] {
        Post([weak] {
          auto self = weak.lock();
          if (!self) return;
          // Waiting calls are completed even after Close, since no answer can come now.
          self->FailPending();
          // A close the host asked for, or a browser exit already raised, raises no second
          // process-failed event.
          if (self->closed_ || self->failed_) return;
          self->failed_ = true;
          if (WebView* view = self->view_)
            ComPtr<WebView>::Share(view)->RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        });
      });
}

void ChromiumEngine::Handle(const std::string& line) {
  rapidjson::Document event;
  if (event.Parse<rapidjson::kParseIterativeFlag>(line.c_str(), line.size()).HasParseError() || !event.IsObject())
    return;
  // Answers to earlier calls are matched by id before the view check, so they are delivered even
  // with no bound view.
  const std::string kind = Text(event, "ev");
  if (kind == "executed") {
    // An unknown id finds no callback, and the answer is dropped.
    if (auto done = TakePending(executions_, Number(event, "id"))) done(S_OK, Utf8ToUtf16(Text(event, "json")));
    return;
  }
  if (kind == "devtools") {
    // A method Chromium refused fails as WebView2 fails it: E_FAIL and the error.
    const bool failed = event.HasMember("error");
    if (auto done = TakePending(devToolsCalls_, Number(event, "id")))
      done(failed ? E_FAIL : S_OK, Utf8ToUtf16(failed ? Text(event, "error") : Text(event, "json")));
    return;
  }
  if (kind == "captured") {
    // The PNG arrives as Base64 and is handed over as raw bytes.
    if (auto done = TakePending(captures_, Number(event, "id"))) done(S_OK, Base64Decode(Text(event, "png")));
    return;
  }
  if (kind == "processes") {
    // The browser's processes, kind and id, for a test that ends one.
    const auto list = event.FindMember("list");
    std::string json = "[";
    if (list != event.MemberEnd() && list->value.IsArray()) {
      for (const auto& process : list->value.GetArray()) {
        if (!process.IsObject()) continue;
        // Each object entry keeps only its type and id, with commas added after the opening
        // bracket, for example [{"type":"browser","id":12},{"type":"renderer","id":34}].
        json += (json.size() > 1 ? "," : "") + std::string("{\"type\":") + JsonQuoteUtf8(Text(process, "type")) +
                ",\"id\":" + std::to_string(Number(process, "id")) + "}";
      }
    }
    home_->session().Record("{\"event\":\"processes\",\"list\":" + json + "]}");
    // The scenario step that asked for the list goes on once the list is recorded.
    if (auto next = TakePending(steps_, Number(event, "id"))) next();
    return;
  }
  if (!view_ || closed_) {
    // No host to ask: requests go on as the engine would handle them.
    if (kind == "request") Send("{\"op\":\"continue\",\"requestId\":" + JsonQuoteUtf8(Text(event, "requestId")) + "}");
    return;
  }
  auto view = ComPtr<WebView>::Share(view_);
  if (kind == "request") {
    const std::string requestId = JsonQuoteUtf8(Text(event, "requestId"));
    const ustring uri = Utf8ToUtf16(Text(event, "url"));
    // Only a main-document request asks the host about navigation. If the host cancels, the
    // request fails and no resource event is raised for it.
    if (Flag(event, "mainDocument") && !view->RaiseNavigationStarting(uri)) {
      Send("{\"op\":\"fail\",\"requestId\":" + requestId + "}");
      return;
    }
    HeaderList headers;
    const auto members = event.FindMember("headers");
    if (members != event.MemberEnd() && members->value.IsObject()) {
      for (const auto& header : members->value.GetObject()) {
        // Headers with non-string values are skipped.
        if (header.value.IsString())
          headers.emplace_back(Utf8ToUtf16(header.name.GetString()), Utf8ToUtf16(header.value.GetString()));
      }
    }
    std::weak_ptr<ChromiumEngine> weak = weak_from_this();
    // The host may answer later. The callback holds the engine weakly, so a late answer is
    // dropped, and Answer sends either continue or respond.
    view->RaiseResourceRequested(
        uri, Utf8ToUtf16(Text(event, "method")), headers,
        [weak, requestId](const WebView::HostAnswer& answer) {
          if (auto self = weak.lock()) self->Answer(requestId, answer);
        },
        Base64Decode(Text(event, "body")));
  } else if (kind == "sourceChanged") {
    view->RaiseSourceChanged(Utf8ToUtf16(Text(event, "url")));
  } else if (kind == "contentLoading") {
    view->RaiseContentLoading(Flag(event, "errorPage"));
  } else if (kind == "navigationCompleted") {
    const bool success = Flag(event, "success");
    view->RaiseNavigationCompleted(
        success, success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : WebErrorStatusOf(Text(event, "errorText")));
    // The scenario hears only of the first completed navigation, whether it succeeded or not.
    if (!navigated_) {
      navigated_ = true;
      home_->session().scenario().HostNavigated(home_);
    }
  } else if (kind == "message") {
    view->RaiseWebMessage(Utf8ToUtf16(Text(event, "source")), Utf8ToUtf16(Text(event, "json")), PostedFiles(event));
  } else if (kind == "frameMessage") {
    // A frame's message is the frame's event, not the web view's.
    home_->session().Record("{\"event\":\"frame-message\",\"source\":" + JsonQuoteUtf8(Text(event, "source")) + "}");
  } else if (kind == "title") {
    view->SetTitle(Utf8ToUtf16(Text(event, "title")));
  } else if (kind == "newWindow") {
    std::weak_ptr<ChromiumEngine> weak = weak_from_this();
    // The id is quoted once here and sent back with the host's decision.
    const std::string id = JsonQuoteUtf8(Text(event, "id"));
    view->RaiseNewWindow(Utf8ToUtf16(Text(event, "url")), Flag(event, "userGesture"), [weak, id](bool handled) {
      if (auto self = weak.lock())
        self->Send("{\"op\":\"newWindow\",\"id\":" + id + ",\"handled\":" + (handled ? "true" : "false") + "}");
    });
  } else if (kind == "windowCloseRequested") {
    view->RaiseCloseRequested();
  } else if (kind == "processFailed") {
    const auto failure = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(Number(event, "kind"));
    // Only a browser exit marks the engine failed, which keeps the later connection close from
    // raising the event again. Other kinds leave failed_ clear, so that close still raises it.
    failed_ = failure == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    view->RaiseProcessFailed(failure);
  }
}

void ChromiumEngine::Answer(const std::string& requestId, const WebView::HostAnswer& answer) {
  // A host that did not answer lets the request go on to the network. Otherwise the whole response
  // goes in one line, with headers as [name,value] pairs and the body as Base64.
  if (!answer.answered) {
    Send("{\"op\":\"continue\",\"requestId\":" + requestId + "}");
    return;
  }
  std::string op = "{\"op\":\"respond\",\"requestId\":" + requestId + ",\"status\":" + std::to_string(answer.status) +
                   ",\"reason\":" + J(answer.reason) + ",\"headers\":[";
  for (size_t i = 0; i < answer.headers.size(); ++i) {
    op += (i ? ",[" : "[") + J(answer.headers[i].first) + "," + J(answer.headers[i].second) + "]";
  }
  Send(op + "],\"body\":\"" + Base64Encode(answer.body) + "\"}");
}

void ChromiumEngine::Navigate(const ustring& uri) { Send("{\"op\":\"navigate\",\"url\":" + J(uri) + "}"); }

void ChromiumEngine::AddScript(const ustring& source) { Send("{\"op\":\"addScript\",\"source\":" + J(source) + "}"); }

void ChromiumEngine::FailPending() {
  // Nothing will answer them now.
  auto executions = std::move(executions_);
  // The maps are moved out and cleared before any callback runs. A callback that starts a new call
  // therefore stores it in an empty map, where the clear cannot wipe it.
  auto captures = std::move(captures_);
  auto devToolsCalls = std::move(devToolsCalls_);
  auto steps = std::move(steps_);
  // A moved-from map is only in a valid state, so clear makes sure it is empty.
  executions_.clear();
  captures_.clear();
  devToolsCalls_.clear();
  steps_.clear();
  for (auto& [id, done] : executions) done(E_FAIL, u"null");
  for (auto& [id, done] : captures) done(E_FAIL, std::string());
  for (auto& [id, done] : devToolsCalls) done(E_FAIL, u"null");
  // Waiting scenario steps go on without any record.
  for (auto& [id, next] : steps) next();
  // From here on, calls that wait for answers fail at once instead of waiting.
  connected_ = false;
}

void ChromiumEngine::RunScript(const std::string& script, std::function<void(HRESULT, const ustring&)> done) {
  if (!connected_) {
    // The failure is still posted, never called inside RunScript, so done always runs later on the
    // home thread.
    home_->Post([done] { done(E_FAIL, u"null"); });
    return;
  }
  // One counter numbers scripts, captures, DevTools calls and process steps, so each id names a
  // single waiting call.
  const int id = nextId_++;
  executions_[id] = std::move(done);
  Send("{\"op\":\"execute\",\"id\":" + std::to_string(id) + ",\"script\":" + JsonQuoteUtf8(script) + "}");
}

void ChromiumEngine::RunStepScript(const std::string& script, ScriptDone done) {
  RunScript(script, AnswerWithin(home_, kStepScriptLimitMs, script, std::move(done)));
}

void ChromiumEngine::Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) {
  RunScript(Utf16ToUtf8(script), std::move(done));
}

void ChromiumEngine::PostJson(const ustring& json) { Send("{\"op\":\"post\",\"json\":" + J(json) + "}"); }

void ChromiumEngine::PostString(const ustring& text) { Send("{\"op\":\"postString\",\"text\":" + J(text) + "}"); }

void ChromiumEngine::Capture(std::function<void(HRESULT, const std::string&)> done) {
  if (!connected_) {
    home_->Post([done] { done(E_FAIL, std::string()); });
    return;
  }
  const int id = nextId_++;
  captures_[id] = std::move(done);
  Send("{\"op\":\"capture\",\"id\":" + std::to_string(id) + "}");
}

void ChromiumEngine::CallDevTools(const std::string& method, const std::string& parametersJson,
                                  std::function<void(HRESULT, const ustring&)> done) {
  if (!connected_) {
    home_->Post([done] { done(E_FAIL, u"null"); });
    return;
  }
  const int id = nextId_++;
  devToolsCalls_[id] = std::move(done);
  // params is sent as a JSON string holding the parameters' JSON text, not as a nested object.
  Send("{\"op\":\"devtools\",\"id\":" + std::to_string(id) + ",\"method\":" + JsonQuoteUtf8(method) +
       ",\"params\":" + JsonQuoteUtf8(parametersJson) + "}");
}

// Page.reload: also a page whose renderer crashed is loaded again.
void ChromiumEngine::Reload() { Send("{\"op\":\"reload\"}"); }

void ChromiumEngine::Stop() {
  // The page's own window.stop() does the stopping; its result, or the failure when unconnected,
  // is ignored.
  RunScript("window.stop()", [](HRESULT, const ustring&) {});
}

void ChromiumEngine::Place(HWND parent, const RECT& bounds, bool visible) {
  // The page view is always placed, but the helper hears of a size only when it is positive and
  // differs from the last one sent.
  pageView_.Place(parent, bounds, visible);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    Send("{\"op\":\"bounds\",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
  }
  // Screencasting starts once, the first time the view is visible and has a window; nothing here
  // turns it off.
  if (visible && !screencasting_ && pageView_.Window()) {
    screencasting_ = true;
    Send("{\"op\":\"screencast\",\"on\":true}");
  }
}

void ChromiumEngine::Focus() { pageView_.Focus(); }

void ChromiumEngine::Close() {
  // Close is sent once. closed_ also sends Handle's events to the no-host branch and keeps the
  // connection's end from being raised as a failure.
  if (closed_) return;
  closed_ = true;
  Send("{\"op\":\"close\"}");
}

// Steps of a scenario that need a real page:
//   click SELECTOR     a real mouse click on the element's middle
//   type TEXT          keys typed into the focused element
//   probe SCRIPT       records the script's result
//   close-window       the person closes the program's window
//   mark TEXT          only recorded (a point others can wait for)
//   choose-files SELECTOR PATH|PATH...
//                      the files a person picks in the dialog of an
//                      <input type=file> (Windows paths)
//   processes          records the browser's processes (kind and id)
bool ChromiumEngine::PlayStep(const std::string& verb, const std::string& argument, std::function<void()> next) {
  // Each known verb runs next once the step is done: directly, after a delay, or when an answer
  // comes. An unknown verb returns false, and next is not called.
  if (verb == "click") {
    Click(argument, std::move(next));
  } else if (verb == "type") {
    TypeText(Utf8ToUtf16(argument));
    // The 200 ms delay gives the queued key events time to reach the page before the next step.
    home_->Post(std::move(next), 200);
  } else if (verb == "probe") {
    std::shared_ptr<Session> session = home_->sessionPtr();
    // The HRESULT is ignored, so whatever result comes back is recorded as the probe's result.
    RunStepScript(argument, [session, argument, next](HRESULT, const ustring& result) {
      session->Record("{\"probe\":" + JsonQuoteUtf8(argument) + ",\"result\":" + J(result) + "}");
      next();
    });
  } else if (verb == "close-window") {
    // The close goes to the top-level window as a system command, as its close button would send
    // it.
    if (HWND window = pageView_.Window()) PostMessageW(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
    home_->Post(std::move(next), 100);
  } else if (verb == "mark") {
    next();
  } else if (verb == "choose-files") {
    // For '#f C:\a.txt|C:\b.txt' the selector is '#f' and the two paths become quoted Linux paths.
    // With no space, the whole argument is the selector and the list is empty.
    const size_t space = argument.find(' ');
    std::string files;
    size_t start = space == std::string::npos ? argument.size() : space + 1;
    while (start < argument.size()) {
      size_t stop = argument.find('|', start);
      if (stop == std::string::npos) stop = argument.size();
      files +=
          (files.empty() ? "" : ",") + JsonQuoteUtf8(LinuxPathOf(Utf8ToUtf16(argument.substr(start, stop - start))));
      start = stop + 1;
    }
    Send("{\"op\":\"chooseFiles\",\"selector\":" + JsonQuoteUtf8(argument.substr(0, space)) + ",\"files\":[" + files +
         "]}");
    home_->Post(std::move(next), 300);
  } else if (verb == "processes") {
    const int id = nextId_++;
    // The step waits until Handle has recorded the processes answer before next runs.
    steps_[id] = std::move(next);
    Send("{\"op\":\"processes\",\"id\":" + std::to_string(id) + "}");
  } else {
    return false;
  }
  return true;
}

void ChromiumEngine::Click(const std::string& selector, std::function<void()> next) {
  // The script scrolls the element to the middle of the view and returns its centre in viewport
  // coordinates, or null when nothing matches.
  const std::string script =
      "(() => { const e = document.querySelector(" + JsonQuoteUtf8(selector) +
      "); if (!e) return null; e.scrollIntoView({block: 'center'});"
      " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()";
  std::weak_ptr<ChromiumEngine> weak = weak_from_this();
  std::shared_ptr<HomeThread> home = home_;
  RunStepScript(script, [weak, home, selector, next](HRESULT, const ustring& result) {
    auto self = weak.lock();
    rapidjson::Document point;
    const std::string text = Utf16ToUtf8(result);
    POINT screen{};
    // A gone engine, a null or malformed result, or ScreenPoint refusing the point records a
    // scenario error, and the scenario goes on at once.
    if (!self || point.Parse(text.c_str()).HasParseError() || !point.IsArray() || point.Size() != 2 ||
        !point[0].IsNumber() || !point[1].IsNumber() ||
        !self->pageView_.ScreenPoint(point[0].GetDouble(), point[1].GetDouble(), screen)) {
      home->session().Record("{\"scenario-error\":\"nothing to click\",\"selector\":" + JsonQuoteUtf8(selector) + "}");
      next();
      return;
    }
    ClickAtScreen(screen);
    // The 300 ms delay gives the page time to handle the click before the next step.
    home->Post(next, 300);
  });
}

}  // namespace vantrel::standin::chromium
