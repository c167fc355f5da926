// The WebView2 stand-in refuses what WebView2 refuses: calls from another
// thread, calls after Close, completions inside the call, message loops
// inside handlers; and reads a response as WebView2 does, on another thread.
#include <gtest/gtest.h>

#include <thread>

#include "engines/standin/browser_objects.h"
#include "engines/standin/page_actions.h"
#include "platform/com_object.h"
#include "platform/memory_istream.h"
#include "tests/unit/test_browser.h"

namespace vantrel {
namespace {

using standin::kInvalidState;
using standin::kWrongThread;

// Each test starts with an environment, a controller and its web view, all made on the test thread
// through their asynchronous completion handlers. Transcript() and session->Pump() come from
// StandInFixture.
class StandInContract : public ::testing::Test, public test::StandInFixture {
 protected:
  // An environment and a controller made on this thread, as a host makes them.
  void SetUp() override {
    // CreateEnvironment returns S_OK at once, while its completion handler waits for the next
    // Pump.
    ASSERT_EQ(session->CreateEnvironment(MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                                             [&](HRESULT, ICoreWebView2Environment* made) {
                                               environment = ComPtr<ICoreWebView2Environment>::Share(made);
                                               return S_OK;
                                             })
                                             .Get()),
              S_OK);
    // This check runs before Pump, so it fails if the completion was delivered inside
    // CreateEnvironment.
    EXPECT_FALSE(environment) << "the completion comes later, never inside the call";
    session->Pump();
    ASSERT_TRUE(environment);
    environment->CreateCoreWebView2Controller(
        reinterpret_cast<HWND>(0x1234),
        MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT,
                                                                                   ICoreWebView2Controller* made) {
          controller = ComPtr<ICoreWebView2Controller>::Share(made);
          return S_OK;
        }).Get());
    EXPECT_FALSE(controller);
    session->Pump();
    ASSERT_TRUE(controller);
    // The web view can only be reached after the controller's completion has run.
    controller->get_CoreWebView2(web.Put());
  }
  // Counts transcript lines that carry "violation":"<rule>"; each refused call is expected to add
  // exactly one such line.
  int ViolationsNamed(const std::string& rule) const {
    int n = 0;
    // The comparison gives a bool, which adds 0 or 1.
    for (const auto& line : Transcript()) n += line.find("\"violation\":\"" + rule + "\"") != std::string::npos;
    return n;
  }

  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> web;
};

TEST_F(StandInContract, EveryObjectRefusesCallsFromAnotherThread) {
  HRESULT fromEnvironment = S_OK, fromController = S_OK, fromWebView = S_OK, fromSettings = S_OK;
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(web->get_Settings(settings.Put()), S_OK);
  // The thread is joined before the checks, so all four results are complete when they are read.
  std::thread([&] {
    // The null arguments never matter, because the thread check refuses the call first.
    fromEnvironment = environment->CreateCoreWebView2Controller(nullptr, nullptr);
    fromController = controller->put_IsVisible(FALSE);
    fromWebView = web->Navigate(u"file:///index.html");
    fromSettings = settings->put_IsScriptEnabled(FALSE);
  }).join();
  EXPECT_EQ(fromEnvironment, kWrongThread);
  EXPECT_EQ(fromController, kWrongThread);
  EXPECT_EQ(fromWebView, kWrongThread);
  EXPECT_EQ(fromSettings, kWrongThread);
  // Four refused calls give four wrong-thread lines, one per object kind.
  EXPECT_EQ(ViolationsNamed("wrong-thread"), 4);
  // The refusal depends on the caller's thread: the same web view still serves the thread that
  // made it.
  EXPECT_EQ(web->Navigate(u"file:///index.html"), S_OK) << "its own thread is served";
}

TEST_F(StandInContract, NothingWorksAfterTheControllersClose) {
  // Closing the controller ends its web view too, so calls on either object are refused.
  ASSERT_EQ(controller->Close(), S_OK);
  EXPECT_EQ(web->Navigate(u"file:///index.html"), kInvalidState);
  EXPECT_EQ(controller->put_Bounds(RECT{0, 0, 10, 10}), kInvalidState);
  EventRegistrationToken token{};
  EXPECT_EQ(web->add_WebMessageReceived(
                MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>([](ICoreWebView2*,
                                                                            ICoreWebView2WebMessageReceivedEventArgs*) {
                  return S_OK;
                }).Get(),
                &token),
            kInvalidState);
  // Three refused calls give three after-close lines; adding an event handler counts like any
  // other call.
  EXPECT_EQ(ViolationsNamed("after-close"), 3);
}

// A handler that runs a message loop (modal UI): what the stand-in had to
// deliver waits until the handler returns, and the loop is a violation.
TEST_F(StandInContract, AMessageLoopInsideAHandlerIsAViolationAndDeliversNothing) {
  std::vector<std::string> order;
  EventRegistrationToken token{};
  web->add_WebMessageReceived(
      MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2* sender,
                                                                   ICoreWebView2WebMessageReceivedEventArgs*) {
        order.push_back("handler");
        // The script starts inside the handler, and its completion must not run before the handler
        // returns.
        sender->ExecuteScript(u"1", MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT, LPCWSTR) {
                                      order.push_back("script done");
                                      return S_OK;
                                    }).Get());
        // This nested Pump is reported as a violation and delivers nothing, so "script done" only
        // comes from the outer Pump.
        session->Pump();  // a modal dialog's loop
        order.push_back("handler returns");
        return S_OK;
      }).Get(),
      &token);
  // The page posts a message, which the outer Pump delivers to the handler.
  Page().PostMessageJson(u"{}");
  session->Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "handler returns", "script done"}));
  EXPECT_EQ(ViolationsNamed("message-loop-in-handler"), 1);
}

// A script added for new documents only applies after its completion has been delivered. The first
// document still reports "scripts":0, and only the document of the next navigation, after another
// Pump, reports one script.
TEST_F(StandInContract, APageScriptIsInEffectOnlyAfterItsCompletion) {
  web->AddScriptToExecuteOnDocumentCreated(u"window.vtl = {}", nullptr);
  Page().Navigate(u"file:///too-early.html");
  session->Pump();
  Page().Navigate(u"file:///later.html");
  session->Pump();
  const auto t = Transcript();
  // std::find compares whole transcript lines, so the JSON must match exactly, key order included.
  EXPECT_NE(std::find(t.begin(), t.end(), "{\"event\":\"document\",\"uri\":\"file:///too-early.html\",\"scripts\":0}"),
            t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "{\"event\":\"document\",\"uri\":\"file:///later.html\",\"scripts\":1}"),
            t.end());
}

// A response body stream that notes where it is read.
class WatchedStream final : public TComObject<IStream> {
 public:
  // agile decides whether QueryInterface answers for IAgileObject, which the engine checks on a
  // response body.
  WatchedStream(std::string bytes, bool agile) : bytes_(std::move(bytes)), agile_(agile) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // IAgileObject has no methods of its own, so the ISequentialStream pointer can answer for it
    // as well as for ISequentialStream.
    if (object && ((agile_ && riid == IidOf<IAgileObject>()) || riid == IidOf<ISequentialStream>())) {
      *object = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    return TComObject<IStream>::QueryInterface(riid, object);
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // Each Read records its calling thread so the test can compare it with its own thread.
    readers.push_back(std::this_thread::get_id());
    // Copies at most what is left; once the body is used up, n is 0.
    const size_t n = std::min<size_t>(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    // A read shorter than asked returns S_FALSE, the ISequentialStream sign that the end was
    // reached.
    return n < size ? S_FALSE : S_OK;
  }
  // Only reading is supported; no other stream method is expected to be called.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
#ifdef _WIN32
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
#endif
  std::vector<std::thread::id> readers;

 private:
  std::string bytes_;
  size_t position_ = 0;
  bool agile_;
};

// The test runs once with an agile stream and once with a non-agile one. Both must be read whole,
// and every read must happen off the test thread; only the non-agile stream is reported as a
// violation.
TEST_F(StandInContract, AResponseIsReadWholeOnAnotherThreadAndMustBeAgile) {
  // The "*" filter over all contexts makes every request raise WebResourceRequested.
  web->AddWebResourceRequestedFilter(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  for (const bool agile : {true, false}) {
    auto stream = ComPtr<WatchedStream>::Attach(new WatchedStream(std::string(200000, 'x'), agile));
    EventRegistrationToken token{};
    web->add_WebResourceRequested(MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
                                      [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                                        ComPtr<ICoreWebView2WebResourceResponse> response;
                                        environment->CreateWebResourceResponse(
                                            stream.Get(), 200, u"OK", u"Content-Type: text/plain", response.Put());
                                        // Creating the response and handing over the stream does
                                        // not read it while the handler runs.
                                        EXPECT_TRUE(stream->readers.empty()) << "not read inside the handler";
                                        return args->put_Response(response.Get());
                                      })
                                      .Get(),
                                  &token);
    Page().RequestResource(u"file:///big.txt");
    session->Pump();
    // The handler is removed each round so the second request reaches only the handler of its own
    // stream.
    web->remove_WebResourceRequested(token);
    ASSERT_FALSE(stream->readers.empty());
    for (const auto& reader : stream->readers) EXPECT_NE(reader, std::this_thread::get_id());
    // The last transcript line reports all 200000 bytes, so the stream was read to its end.
    EXPECT_NE(Transcript().back().find("\"bodyLength\":200000"), std::string::npos) << "whole";
    EXPECT_EQ(ViolationsNamed("response-stream"), agile ? 0 : 1);
  }
}

}  // namespace
}  // namespace vantrel
