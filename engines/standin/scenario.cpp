/*
 * Plays a scenario file as a chain of steps on the home thread. Load parses lines into a verb and
 * an argument, HostNavigated starts the chain once, and each step posts the next when it calls
 * back. The current engine's PlayStep gets each step first; otherwise Execute handles the built-in
 * verbs or the host-window steps. AnswerWithin bounds each script probe so that WaitFor ends at
 * its deadline. Posted tasks capture this, so the Scenario has to outlive them.
 */
#include "engines/standin/scenario.h"

#include <cstdlib>
#include <fstream>

#include "engines/standin/browser_objects.h"
#include "engines/standin/json_text.h"
#include "engines/standin/page_actions.h"
#include "engines/standin/system.h"

namespace vantrel::standin {

namespace {
// Splits at the first space only: "after 500 title Hi there" gives "after" and "500 title Hi
// there". Text without a space gets an empty argument.
std::pair<std::string, std::string> SplitFirstWord(const std::string& text) {
  const size_t space = text.find(' ');
  if (space == std::string::npos) return {text, ""};
  return {text.substr(0, space), text.substr(space + 1)};
}
}  // namespace

ScriptDone AnswerWithin(const std::shared_ptr<HomeThread>& home, unsigned limitMs, const std::string& script,
                        ScriptDone done) {
  // settled is shared by the real answer and the timeout, so whichever comes first calls done and
  // the other returns without effect.
  auto settled = std::make_shared<bool>(false);
  ScriptDone once = [settled, done = std::move(done)](HRESULT result, const ustring& value) {
    if (*settled) return;
    *settled = true;
    done(result, value);
  };
  std::shared_ptr<Session> session = home->sessionPtr();
  // After limitMs on the home thread, an unanswered script is recorded and reported as E_FAIL with
  // null.
  home->Post(
      [session, script, settled, once] {
        if (!*settled) session->Record("{\"unanswered\":" + J(script) + "}");
        once(E_FAIL, u"null");
      },
      limitMs);
  return once;
}

void Scenario::Load(const std::string& path) {
  // Reloading clears started_, so the new steps start on the next host navigation.
  steps_.clear();
  started_ = false;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // With trailing CR and spaces stripped, blank lines, CRLF endings and lines starting with #
    // are all skipped.
    if (line.empty() || line[0] == '#') continue;
    const auto [verb, argument] = SplitFirstWord(line);
    steps_.push_back({verb, argument});
  }
}

void Scenario::HostNavigated(const std::shared_ptr<HomeThread>& home) {
  // Only the first host navigation starts the chain; an empty scenario never keeps home_.
  if (started_ || steps_.empty()) return;
  started_ = true;
  home_ = home;
  Schedule(0, 0);
}

void Scenario::Schedule(size_t index, unsigned delayMs) {
  // home_ is weak: once the home thread is gone, or after the last step, nothing more is posted.
  auto home = home_.lock();
  if (home && index < steps_.size()) home->Post([this, index] { Run(index); }, delayMs);
}

void Scenario::Run(size_t index) {
  const Step& step = steps_[index];
  WebView* web = session_.CurrentWebView();
  // An engine that knows the verb gets it recorded here and moves on through the callback it is
  // given; otherwise Execute records and plays the step.
  if (web && web->Engine().PlayStep(step.verb, step.argument, [this, index] { Schedule(index + 1, 0); })) {
    session_.Record("{\"scenario\":" + J(step.verb) + ",\"argument\":" + J(step.argument) + "}");
    return;
  }
  Execute(step, [this, index](unsigned delayMs) { Schedule(index + 1, delayMs); });
}

void Scenario::Execute(const Step& step, std::function<void(unsigned)> next) {
  session_.Record("{\"scenario\":" + J(step.verb) + ",\"argument\":" + J(step.argument) + "}");
  const ustring argument = Utf8ToUtf16(step.argument);
  PageActions page(session_);
  WebView* web = session_.CurrentWebView();
  if (step.verb == "navigate" && web) {
    // Navigation and request steps move on only when the web view finishes playing them; every
    // verb that does not return early reaches next(0) at the end.
    return web->PlayNavigation(argument, true, [next] { next(0); });
  } else if (step.verb == "request" && web) {
    return web->RequestResource(argument, {}, [next] { next(0); });
  } else if (step.verb == "request-range" && web) {
    // The first word is the Range value and the rest is the URI.
    const auto [range, uri] = SplitFirstWord(step.argument);
    return web->RequestResource(Utf8ToUtf16(uri), Utf8ToUtf16(range), [next] { next(0); });
  } else if (step.verb == "message-json") {
    page.PostMessageJson(argument);
  } else if (step.verb == "message-string") {
    page.PostMessageString(argument);
  } else if (step.verb == "title") {
    page.ChangeTitle(argument);
  } else if (step.verb == "new-window") {
    page.RequestNewWindow(argument);
  } else if (step.verb == "new-window-unrequested") {
    page.RequestNewWindow(argument, false);  // a script's, without the user's action
  } else if (step.verb == "permission") {
    const auto [kind, uri] = SplitFirstWord(step.argument);
    // The kind is the enum's numeric value; atoi gives 0 for non-numeric text.
    page.RequestPermission(static_cast<COREWEBVIEW2_PERMISSION_KIND>(std::atoi(kind.c_str())), Utf8ToUtf16(uri));
  } else if (step.verb == "close") {
    page.RequestClose();
  } else if (step.verb == "fail-process") {
    page.FailProcess(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::atoi(step.argument.c_str())));
  } else if (step.verb == "fullscreen") {
    page.SetFullScreen(step.argument == "1");
  } else if (step.verb == "on-script") {
    // Splits at the last " | ", so the text before it may itself contain the separator; an
    // argument without one adds nothing.
    const size_t bar = step.argument.rfind(" | ");
    if (bar != std::string::npos)
      session_.config().scriptMessages.emplace_back(step.argument.substr(0, bar), step.argument.substr(bar + 3));
  } else if (step.verb == "wait") {
    // The following step is posted after the given number of milliseconds.
    return next(static_cast<unsigned>(std::atoi(step.argument.c_str())));
  } else if (step.verb == "wait-for") {
    // Polls the script until it yields true or 30 seconds pass.
    return WaitFor(step.argument, std::chrono::steady_clock::now() + std::chrono::seconds(30), std::move(next));
  } else if (step.verb == "after") {
    const auto [delay, rest] = SplitFirstWord(step.argument);
    const auto [verb, restArgument] = SplitFirstWord(rest);
    const Step later{verb, restArgument};
    if (auto home = home_.lock())
      home->Post([this, later] { Execute(later, [](unsigned) {}); }, static_cast<unsigned>(std::atoi(delay.c_str())));
  } else if (Controller* controller = session_.CurrentController();
             !controller || !PlayHostWindowStep(step.verb, step.argument, controller->Parent())) {
    session_.Record("{\"scenario-error\":\"unknown step\",\"verb\":" + J(step.verb) + "}");
  }
  next(0);
}

void Scenario::WaitFor(const std::string& script, std::chrono::steady_clock::time_point deadline,
                       std::function<void(unsigned)> next) {
  auto home = home_.lock();
  if (!home) return;
  const auto answered = [this, script, deadline, next](const ustring& result) {
    // Only the exact result true counts as done; anything else, including null from a failed or
    // timed-out try, retries after 100 ms until the deadline.
    const bool done = result == u"true";
    if (done || std::chrono::steady_clock::now() >= deadline) {
      session_.Record("{\"waited\":" + J(script) + ",\"ok\":" + (done ? "true" : "false") + "}");
      return next(0);
    }
    if (auto again = home_.lock())
      again->Post([this, script, deadline, next] { WaitFor(script, deadline, next); }, 100);
  };
  // The web view is looked up on every try: the one of the first try may
  // have lost its browser, and the host made a new one since.
  WebView* web = session_.CurrentWebView();
  // With no web view the try counts as a null answer, so polling goes on until the deadline.
  if (!web) return answered(u"null");
  // A try the browser never answers is given up, so the step still ends
  // at its deadline.
  const ScriptDone answer =
      AnswerWithin(home, kTryLimitMs, script, [answered](HRESULT, const ustring& result) { answered(result); });
  web->Engine().Execute(Utf8ToUtf16(script), [home, answer](HRESULT hr, const ustring& result) {
    // Engines may answer inside Execute: the next try always starts afresh.
    home->Post([answer, hr, result] { answer(hr, result); });
  });
}

}  // namespace vantrel::standin
