#pragma once
// A scenario: what a page does, one step a line ("#" starts a comment),
// played on the home thread from the host's first navigation on.
//   navigate URI | request URI | request-range bytes=A-B URI
//   message-json JSON | message-string TEXT | title TEXT | new-window URI
//   permission KIND URI | close | fail-process KIND | fullscreen 0|1
//   on-script SCRIPT | JSON   (from now on, executing SCRIPT makes the page post JSON)
//   wait MS | after MS STEP   (STEP on its own timer while the sequence goes on)
//   move-window DX DY | dpi-changed DPI   (what the person or the system does to the host's window)
//   wait-for SCRIPT   (until the script's result is true, up to 30 s, on whichever
//                      web view is current: it outlives a browser that dies meanwhile;
//                      a try left unanswered is recorded and counts as false)
// An engine may know more steps (a real page's click, probe, ...).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "shared/base/ustring.h"

namespace vantrel::standin {

class HomeThread;
class Session;

using ScriptDone = std::function<void(HRESULT, const ustring&)>;

// The completion to give a scenario step's script, which stops waiting:
// `done` gets the answer given to it, or (E_FAIL, "null") after `limitMs`
// when none came (a command lost with a renderer), recorded as
// "unanswered"; whichever comes first, once. The steps go on either way
// instead of holding the program until a test's time limit.
ScriptDone AnswerWithin(const std::shared_ptr<HomeThread>& home, unsigned limitMs, const std::string& script,
                        ScriptDone done);

class Scenario {
 public:
  explicit Scenario(Session& session) : session_(session) {}
  void Load(const std::string& path);
  // The host navigated for the first time: the steps begin.
  void HostNavigated(const std::shared_ptr<HomeThread>& home);

 private:
  struct Step {
    std::string verb;
    std::string argument;
  };
  void Schedule(size_t index, unsigned delayMs);
  void Run(size_t index);
  // Plays one step; `next` gets the delay before the next one, once the
  // step is done (a navigation when the page has loaded).
  void Execute(const Step& step, std::function<void(unsigned)> next);
  // One try of a wait-for step; tries again after 100 ms until `deadline`.
  // A try without an answer after kTryLimitMs counts as false.
  static constexpr unsigned kTryLimitMs = 10000;
  void WaitFor(const std::string& script, std::chrono::steady_clock::time_point deadline,
               std::function<void(unsigned)> next);

  Session& session_;
  std::vector<Step> steps_;
  bool started_ = false;
  std::weak_ptr<HomeThread> home_;
};

}  // namespace vantrel::standin
