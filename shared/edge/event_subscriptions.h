#pragma once
// WebView2 events subscribed once and undone together: each subscription
// keeps its source, its token and how to remove it, so the teardown is one
// call and no token needs a field of its own. A failed add_* is returned to
// the caller, which reports it.
#include <functional>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/webview2/webview2.h"

namespace vantrel {

class TEventSubscriptions {
 public:
  TEventSubscriptions() = default;
  TEventSubscriptions(const TEventSubscriptions&) = delete;
  TEventSubscriptions& operator=(const TEventSubscriptions&) = delete;
  ~TEventSubscriptions() { RemoveAll(); }

  template <typename Source, typename Handler>
  HRESULT Add(Source* source, HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
              HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), const ComPtr<Handler>& handler) {
    if (!source) return E_POINTER;
    EventRegistrationToken token{};
    const HRESULT result = (source->*add)(handler.Get(), &token);
    if (FAILED(result)) return result;
    const ComPtr<Source> kept = ComPtr<Source>::Share(source);
    removals_.push_back([kept, remove, token] { (kept.Get()->*remove)(token); });
    return result;
  }

  // Removes every subscription, the latest first.
  void RemoveAll() {
    auto removals = std::move(removals_);
    removals_.clear();
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) (*it)();
  }

  size_t Count() const { return removals_.size(); }

 private:
  std::vector<std::function<void()>> removals_;
};

}  // namespace vantrel
