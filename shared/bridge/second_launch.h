#pragma once
// What a second launch of a running application hands over: its arguments
// and working folder, as data only. On the wire: UTF-16 texts ended by NUL
// (the folder first, then each argument), at most kMaxLaunchBytes; for the
// page: one web message {"event":"secondInstance","args":[...],"cwd":"..."}.
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

struct TLaunch {
  std::vector<ustring> args;
  ustring cwd;
};

// A command line holds at most 32,767 characters; with the folder this is room enough.
inline constexpr size_t kMaxLaunchBytes = 128 * 1024;

// How handing a launch to the running instance went.
enum class TLaunchSent {
  Delivered,
  NoListener,      // none listens (or the launch is larger than a launch may be)
  NotThisProgram,  // the channel is served by another program: nothing was sent
};

// The bytes of a launch; nothing when they would pass the limit.
std::optional<std::u16string> EncodeLaunch(const TLaunch& launch);
// The launch in `size` bytes; nothing for anything that is not one (an odd
// size, past the limit, no folder, an unended text).
std::optional<TLaunch> DecodeLaunch(const void* data, size_t size);

// The web message the page's vtl.events.onSecondInstance receives.
std::string SecondInstanceEventJson(const TLaunch& launch);
// The arguments as a JSON array of strings (vtl.app.getArgs()).
std::string ArgumentsJson(const std::vector<ustring>& args);

}  // namespace vantrel
