#pragma once
// What the host needs from a browser engine, and what an engine reports to
// it: one small interface, so that the host's policies (which pages are the
// app's, what is served, new windows, permissions, recovery) are written
// once for every engine. An engine raises its events on the UI thread and
// never lets an exception out of them.
#include <functional>
#include <memory>
#include <optional>

#include "shared/base/byte_source.h"
#include "shared/base/ustring.h"
#include "shared/hosting/package_resource_server.h"
#include "shared/hosting/page_message.h"

namespace vantrel {

// A request the engine offers the host before it goes anywhere.
struct TEngineRequest {
  ustring Uri;
  ustring Method;
  // A header's value; empty when the request has none of that name.
  std::function<ustring(const char16_t* name)> Header;
  // The request's content, read as it is needed; absent when none came.
  std::function<std::shared_ptr<TByteSource>()> Body;
  // The engine sends the answer as its connection takes it, so a range is
  // answered whole rather than a bounded part at a time (a media player
  // that seeks while it re-asks for the next part can lose its place).
  bool WholeRanges = false;
};

enum class TNavigationOutcome { Succeeded, Cancelled, Failed };

enum class TProcessFailure {
  BrowserGone,       // the browser and every page with it
  PageGone,          // the page's process
  PageUnresponsive,  // the page hangs (reported again while it hangs)
  Other,             // a frame's or a helper's process: recovers by itself
};

struct TEngineSettings {
  bool devTools = false;
  bool defaultContextMenus = false;
};

struct TEngineEvents {
  // The engine is ready (or could not start: `failure` says why).
  std::function<void(bool ready, const ustring& failure)> created;
  // Every request of every frame and worker: the host's answer, or none
  // to let the engine go on with it.
  std::function<std::optional<TResourceAnswer>(const TEngineRequest& request)> resourceRequested;
  std::function<void(TPageMessage message)> messageReceived;
  // A page asked for a new window: true when the host takes it (the
  // engine then opens none of its own).
  std::function<bool(const ustring& uri, bool userInitiated)> newWindowRequested;
  // Whether the page at `uri` may have what it asked for (camera, ...);
  // false leaves the engine's default.
  std::function<bool(const ustring& uri)> permissionRequested;
  // A top-level document starts loading; `errorPage`: the engine's own.
  std::function<void(bool errorPage)> documentLoading;
  std::function<void(TNavigationOutcome outcome)> navigationCompleted;
  std::function<void(TProcessFailure failure, int code)> processFailed;
  // The top-level document's title changed.
  std::function<void(const ustring& title)> titleChanged;
  // The page asked to close its window (window.close()).
  std::function<void()> closeRequested;
};

// The edit actions a menu may run on the page.
enum class TEditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

class IBrowserEngine {
 public:
  virtual ~IBrowserEngine() = default;
  // Replaces every handler at once: they are wired in one place.
  virtual void SetEvents(TEngineEvents events) = 0;
  virtual bool Running() const = 0;
  virtual void ApplySettings(const TEngineSettings& settings) = 0;
  // Every request is offered to the host (`resourceRequested`).
  virtual void OfferAllRequests() = 0;
  // A script for every document, before its own; `done` runs once it is in
  // effect (or could not be added).
  virtual void AddDocumentStartScript(const ustring& script, std::function<void()> done) = 0;
  virtual void Navigate(const ustring& url) = 0;
  // Runs a script in the page shown (its result is not awaited).
  virtual void ExecuteScript(const ustring& script) = 0;
  virtual void Reload() = 0;
  // A new browser in place of one that is gone.
  virtual void Recreate() = 0;
  // Posts JSON to the page as a message; false when no page can have it.
  virtual bool PostMessageJson(const ustring& json) = 0;
  // The address of the page shown; empty before there is one.
  virtual ustring Location() = 0;
  virtual void Focus() = 0;
  // A standard edit action on the page's focused element (a menu's role);
  // by default the page's own editing command.
  virtual void RunEditCommand(TEditCommand command) {
    static constexpr const char16_t* kNames[] = {u"undo", u"redo", u"cut", u"copy", u"paste", u"selectAll"};
    ExecuteScript(u"document.execCommand('" + ustring(kNames[static_cast<int>(command)]) + u"')");
  }
  // How a page addresses what the host knows at `hostAddress` (an engine
  // may show the host's addresses under schemes of its own).
  virtual ustring PageAddressOf(const ustring& hostAddress) const { return hostAddress; }
};

}  // namespace vantrel
