#pragma once
// What every COM object of the stand-in shares: it counts itself among the
// session's live objects, belongs to its environment's thread and refuses
// calls from any other, and raises events through that thread's dispatch.
#include <memory>
#include <utility>
#include <vector>

#include "engines/standin/home_thread.h"
#include "engines/standin/session.h"
#include "platform/com_object.h"
#include "platform/com_text.h"

namespace vantrel::standin {

template <typename... Interfaces>
class StandInObject : public TComObject<Interfaces...> {
 public:
  explicit StandInObject(std::shared_ptr<HomeThread> home) : home_(std::move(home)) { home_->session().AddLive(1); }

  HomeThread& home() const { return *home_; }
  const std::shared_ptr<HomeThread>& homePtr() const { return home_; }
  Session& session() const { return home_->session(); }

 protected:
  ~StandInObject() override { home_->session().AddLive(-1); }
  // Whether `method` may run now; objects with a lifetime of their own
  // (controller, web view) add their own rule.
  HRESULT Guard(const char* method) const { return home_->Check(method); }

 private:
  std::shared_ptr<HomeThread> home_;
};

// Returns the refusal when the method may not run now.
#define STANDIN_GUARD(method) \
  if (const HRESULT refused_ = Guard(method); FAILED(refused_)) return refused_

template <typename Handler>
class EventList {
 public:
  explicit EventList(const char* name) : name_(name) {}
  HRESULT Add(Session& session, Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = session.NextToken();
    entries_.emplace_back(token->value, ComPtr<Handler>::Share(handler));
    return S_OK;
  }
  HRESULT Remove(EventRegistrationToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == token.value) {
        entries_.erase(it);
        break;
      }
    }
    return S_OK;
  }
  // Calls every handler registered now, each through the home's dispatch.
  template <typename... Args>
  void Raise(HomeThread& home, Args... args) {
    const auto copy = entries_;  // handlers may register or remove meanwhile
    for (const auto& entry : copy) home.Dispatch(name_, [&] { entry.second->Invoke(args...); });
  }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }

 private:
  const char* name_;
  std::vector<std::pair<int64_t, ComPtr<Handler>>> entries_;
};

#define STANDIN_EVENT(Name, Handler)                                                               \
  EventList<Handler> Name{#Name};                                                                  \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    STANDIN_GUARD("add_" #Name);                                                                   \
    return Name.Add(session(), handler, token);                                                    \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    STANDIN_GUARD("remove_" #Name);                                                                \
    return Name.Remove(token);                                                                     \
  }

#define STANDIN_NOT_IMPLEMENTED(Signature) \
  HRESULT STDMETHODCALLTYPE Signature override { return E_NOTIMPL; }

inline HRESULT PutString(LPWSTR* out, const ustring& value) {
  if (!out) return E_POINTER;
  *out = MakeCoTaskString(value);
  return S_OK;
}
template <typename T>
HRESULT PutValue(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace vantrel::standin
