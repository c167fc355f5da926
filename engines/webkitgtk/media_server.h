#pragma once
// WebKitGTK plays <video> and <audio> only from http(s) and blob: addresses:
// its media player has no source for a custom scheme, so media at app://
// would not play at all. The engine therefore serves the app's media to the
// media player at a loopback address of its own: http://127.0.0.1:<port>/
// <128 random bits>/<path>, answered by the same host as app://localhost
// (ranges 206 with bounded parts, streamed from the package), GET and HEAD
// only, the app's files only. A page-side script moves the media elements of
// the app's own documents there (see kMediaAdapter).
#include <libsoup/soup.h>

#include <functional>
#include <optional>
#include <string>

#include "engines/webkitgtk/gobject_ref.h"
#include "shared/hosting/browser_engine.h"

namespace vantrel {

class TMediaServer {
 public:
  // `answer` answers a request for the host's address of a file.
  using TAnswer = std::function<std::optional<TResourceAnswer>(const TEngineRequest& request)>;
  explicit TMediaServer(TAnswer answer);
  TMediaServer(const TMediaServer&) = delete;
  TMediaServer& operator=(const TMediaServer&) = delete;

  // "http://127.0.0.1:<port>/<token>/": the app's files below it; empty
  // when no loopback port could be had (media then stay at app://).
  const std::string& BaseAddress() const { return base_; }

  // The script that moves the app's media elements to BaseAddress().
  std::string PageScript() const;

 private:
  static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);
  void Answer(SoupServerMessage* message);

  TAnswer answer_;
  std::string token_;
  std::string base_;
  gtk::GObjectRef<SoupServer> server_;
};

}  // namespace vantrel
