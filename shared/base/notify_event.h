#pragma once
// An event that tells only who raised it.
#include <functional>

namespace vantrel {

using TNotifyEvent = std::function<void(void* Sender)>;

}  // namespace vantrel
