#include "shared/edge/event_subscriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com_object.h"

namespace vantrel {
namespace {

// An event source as WebView2's objects are: add_* hands out tokens (or
// fails), remove_* takes them back.
struct Source final : TComObject<IUnknown> {
  std::vector<std::string>* log = nullptr;
  HRESULT addResult = S_OK;
  int64_t next = 1;
  HRESULT STDMETHODCALLTYPE add_Thing(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken* token) {
    if (FAILED(addResult)) return addResult;
    token->value = next++;
    log->push_back("add " + std::to_string(token->value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Thing(EventRegistrationToken token) {
    log->push_back("remove " + std::to_string(token.value));
    return S_OK;
  }
};

// Each subscription is undone once, with its own token, the latest first;
// a failed one is returned and leaves nothing to undo.
TEST(EventSubscriptions, UndoEachSubscriptionOnceLatestFirst) {
  std::vector<std::string> log;
  const auto source = ComPtr<Source>::Attach(new Source);
  source->log = &log;
  const auto handler =
      MakeHandler<ICoreWebView2FocusChangedEventHandler>([](ICoreWebView2Controller*, IUnknown*) { return S_OK; });
  TEventSubscriptions subscriptions;
  EXPECT_EQ(subscriptions.Add(source.Get(), &Source::add_Thing, &Source::remove_Thing, handler), S_OK);
  EXPECT_EQ(subscriptions.Add(source.Get(), &Source::add_Thing, &Source::remove_Thing, handler), S_OK);
  source->addResult = E_NOINTERFACE;
  EXPECT_EQ(subscriptions.Add(source.Get(), &Source::add_Thing, &Source::remove_Thing, handler), E_NOINTERFACE);
  EXPECT_EQ(subscriptions.Add<Source>(nullptr, &Source::add_Thing, &Source::remove_Thing, handler), E_POINTER);
  EXPECT_EQ(subscriptions.Count(), 2u);
  subscriptions.RemoveAll();
  subscriptions.RemoveAll();
  EXPECT_EQ(log, (std::vector<std::string>{"add 1", "add 2", "remove 2", "remove 1"}));
}

}  // namespace
}  // namespace vantrel
