// The WebView2 stand-in's object model with an engine behind it: what the
// host asks reaches the engine, and what the engine reports reaches the host
// whole (the host's answer to a request, messages, cancellations).
#include <gtest/gtest.h>

#include "engines/standin/browser_objects.h"
#include "engines/standin/chromium/base64.h"
#include "engines/standin/chromium/net_errors.h"
#include "engines/standin/scenario.h"
#include "platform/com_object.h"
#include "platform/com_text.h"
#include "platform/memory_istream.h"

namespace {

using vantrel::ComPtr;
using vantrel::MakeHandler;
using vantrel::ustring;
using vantrel::standin::Controller;
using vantrel::standin::Environment;
using vantrel::standin::HomeThread;
using vantrel::standin::Session;
using vantrel::standin::WebView;

// Records what the web view passes on, one line a call.
class RecordingEngine final : public vantrel::standin::PageEngine {
 public:
  // One entry for each call the web view passes on, in arrival order, so a test can compare the
  // whole sequence at once.
  std::vector<std::string> calls;
  // Set only through Bind. The first test expects it to equal the controller's web view once SetUp
  // returns, so building the controller must bind the engine.
  WebView* bound = nullptr;
  void Bind(WebView* view) override { bound = view; }
  void Navigate(const ustring& uri) override { calls.push_back("navigate " + vantrel::Utf16ToUtf8(uri)); }
  void AddScript(const ustring& source) override { calls.push_back("script " + vantrel::Utf16ToUtf8(source)); }
  // Answers at once with a fixed JSON text, so the host handler's result can only have come
  // through the web view's ExecuteScript path.
  void Execute(const ustring& script, std::function<void(HRESULT, const ustring&)> done) override {
    calls.push_back("execute " + vantrel::Utf16ToUtf8(script));
    done(S_OK, u"{\"answer\":42}");
  }
  void PostJson(const ustring& json) override { calls.push_back("post " + vantrel::Utf16ToUtf8(json)); }
  void PostString(const ustring& text) override { calls.push_back("post-string " + vantrel::Utf16ToUtf8(text)); }
  // Answers with four fixed bytes and records nothing, so a capture never appears in calls.
  void Capture(std::function<void(HRESULT, const std::string&)> done) override { done(S_OK, "PNG!"); }
  void CallDevTools(const std::string& method, const std::string& parameters,
                    std::function<void(HRESULT, const ustring&)> done) override {
    calls.push_back("devtools " + method + " " + parameters);
    done(S_OK, u"{}");
  }
  void Reload() override { calls.push_back("reload"); }
  void Stop() override { calls.push_back("stop"); }
  // Records only the size and visibility, and ignores the window. RECT{0, 0, 640, 480} becomes
  // "place 640x480 shown".
  void Place(HWND, const RECT& r, bool visible) override {
    calls.push_back("place " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
                    (visible ? " shown" : " hidden"));
  }
  void Focus() override { calls.push_back("focus"); }
  void Close() override { calls.push_back("close"); }
  // Declines every step and records nothing.
  bool PlayStep(const std::string&, const std::string&, std::function<void()>) override { return false; }
};

// Members are set up in declaration order before SetUp runs: session, then a home thread on this
// thread over it, then the engine. Each test therefore gets a fresh controller over them.
struct StandInEngine : ::testing::Test {
  void SetUp() override {
    controller = ComPtr<Controller>::Attach(new Controller(home, engine, nullptr));
    web = controller->TheWebView();
  }
  std::shared_ptr<Session> session = Session::Create();
  std::shared_ptr<HomeThread> home = HomeThread::OnThisThread(session);
  std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
  ComPtr<Controller> controller;
  WebView* web = nullptr;
};

TEST_F(StandInEngine, HostCallsReachTheEngine) {
  EXPECT_EQ(engine->bound, web);
  web->Navigate(u"file:///index.html");
  web->AddScriptToExecuteOnDocumentCreated(u"window.x = 1", nullptr);
  std::string result;
  web->ExecuteScript(u"1 + 1", MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT hr, LPCWSTR json) {
                                 EXPECT_EQ(hr, S_OK);
                                 result = vantrel::Utf16ToUtf8(vantrel::FromWide(json));
                                 return S_OK;
                               }).Get());
  web->PostWebMessageAsJson(u"{\"a\":1}");
  web->PostWebMessageAsString(u"text");
  controller->put_Bounds(RECT{0, 0, 640, 480});
  controller->put_IsVisible(FALSE);
  controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  controller->Close();
  // Only after this pump are the script result and the calls checked, so any queued work on the
  // home thread has run by then.
  session->Pump();
  EXPECT_EQ(result, "{\"answer\":42}");
  // The script is passed on once it is in effect: at its completion, after the call.
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"navigate file:///index.html", "execute 1 + 1", "post {\"a\":1}",
                                                     "post-string text", "place 640x480 shown", "place 640x480 hidden",
                                                     "focus", "close"}));
}

TEST_F(StandInEngine, TheHostsAnswerToARequestIsCarriedWhole) {
  // Used here only to build the response object the handler hands back.
  auto environment = ComPtr<Environment>::Attach(new Environment(home, {}, ""));
  web->AddWebResourceRequestedFilter(u"file:///*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  std::string rangeSeen;
  EventRegistrationToken token{};
  web->add_WebResourceRequested(
      MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>([&](ICoreWebView2*,
                                                                     ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        args->get_Request(request.Put());
        LPWSTR uri = nullptr;
        request->get_Uri(&uri);
        if (vantrel::TakeCoTaskString(uri) != u"file:///clip.webm") return S_OK;  // not ours: no answer
        ComPtr<ICoreWebView2HttpRequestHeaders> headers;
        request->get_Headers(headers.Put());
        LPWSTR range = nullptr;
        // rangeSeen is set only when GetHeader succeeds. The final check therefore proves the
        // request's own headers reached the handler.
        if (SUCCEEDED(headers->GetHeader(u"Range", &range)))
          rangeSeen = vantrel::Utf16ToUtf8(vantrel::TakeCoTaskString(range));
        // Five bytes moved into an owning stream. The test expects exactly "hello" as the answer's
        // body.
        vantrel::TMemoryStream body;
        body.Write("hello", 5);
        ComPtr<ICoreWebView2WebResourceResponse> response;
        environment->CreateWebResourceResponse(
            vantrel::TMemoryIStream::Owning(std::move(body)).Get(), 206, u"Partial Content",
            u"Content-Type: video/webm\r\nContent-Range: bytes 0-4/10", response.Put());
        return args->put_Response(response.Get());
      }).Get(),
      &token);

  // Raises one request and pumps the session. The callback must have run by then, either with the
  // handler's response or with answered false.
  const auto Request = [&](const ustring& uri, const vantrel::standin::HeaderList& headers) {
    WebView::HostAnswer answer;
    bool done = false;
    web->RaiseResourceRequested(uri, u"GET", headers, [&](const WebView::HostAnswer& given) {
      answer = given;
      done = true;
    });
    session->Pump();
    EXPECT_TRUE(done);
    return answer;
  };
  const auto answer = Request(u"file:///clip.webm", {{u"Range", u"bytes=0-4"}});
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.reason, u"Partial Content");
  // The CRLF-separated header text given to CreateWebResourceResponse must come back as two name
  // and value pairs, in their original order.
  EXPECT_EQ(answer.headers, (std::vector<std::pair<ustring, ustring>>{{u"Content-Type", u"video/webm"},
                                                                      {u"Content-Range", u"bytes 0-4/10"}}));
  EXPECT_EQ(answer.body, "hello");
  EXPECT_EQ(rangeSeen, "bytes=0-4");

  EXPECT_FALSE(Request(u"file:///other.html", {}).answered) << "the host gave none";
  EXPECT_FALSE(Request(u"https://example.com/", {}).answered) << "no filter matches";
}

TEST_F(StandInEngine, MessagesAreReadableAsTheHostExpects) {
  // isString says whether TryGetWebMessageAsString should succeed, and text is what it should
  // yield.
  struct Case {
    ustring json;
    bool isString;
    ustring text;
  };
  // JSON string literals decode with their escapes undone. An object, an array and an unterminated
  // string are not strings, so their text is empty.
  const Case cases[] = {
      {u"\"plain\"", true, u"plain"},  {u"\"quote \\\" and \\u00e9\"", true, u"quote \" and \u00e9"},
      {u"{\"id\":1}", false, u""},     {u"[1,2]", false, u""},
      {u"\"unterminated", false, u""},
  };
  for (const Case& c : cases) {
    ustring source, json, text;
    HRESULT asString = S_OK;
    EventRegistrationToken token{};
    // A handler is added for each case and removed right after, so only one handler sees each
    // message. The checks follow the raise without a pump, so delivery is expected to be
    // immediate.
    web->add_WebMessageReceived(
        MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                     ICoreWebView2WebMessageReceivedEventArgs* args) {
          LPWSTR value = nullptr;
          args->get_Source(&value);
          source = vantrel::TakeCoTaskString(value);
          args->get_WebMessageAsJson(&value);
          json = vantrel::TakeCoTaskString(value);
          asString = args->TryGetWebMessageAsString(&value);
          text = vantrel::TakeCoTaskString(value);
          return S_OK;
        }).Get(),
        &token);
    web->RaiseWebMessage(u"file:///frame.html", c.json);
    web->remove_WebMessageReceived(token);
    EXPECT_EQ(source, u"file:///frame.html");
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(SUCCEEDED(asString), c.isString) << vantrel::Utf16ToUtf8(c.json);
    EXPECT_EQ(text, c.text);
  }
}

// RaiseNavigationStarting returns true when no handler cancelled and false when one set Cancel.
// Here only the URI containing "blocked" is cancelled.
TEST_F(StandInEngine, ACancelledNavigationIsReported) {
  EventRegistrationToken token{};
  web->add_NavigationStarting(
      MakeHandler<ICoreWebView2NavigationStartingEventHandler>([](ICoreWebView2*,
                                                                  ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        if (vantrel::TakeCoTaskString(uri).find(u"blocked") != ustring::npos) args->put_Cancel(TRUE);
        return S_OK;
      }).Get(),
      &token);
  EXPECT_TRUE(web->RaiseNavigationStarting(u"file:///index.html"));
  EXPECT_FALSE(web->RaiseNavigationStarting(u"https://blocked.example/"));
}

TEST(ChromiumProtocol, Base64RoundTripsAnyBytes) {
  // The byte case needs the explicit length 3 because it starts with a NUL. The short cases check
  // padding: one byte gives "==", two give "=".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(vantrel::standin::chromium::Base64Encode(bytes), text);
    EXPECT_EQ(vantrel::standin::chromium::Base64Decode(text), bytes);
  }
  std::string all;
  // Every byte value 0 to 255 once, so a round trip covers the whole alphabet and the high bytes.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(vantrel::standin::chromium::Base64Decode(vantrel::standin::chromium::Base64Encode(all)), all);
  EXPECT_EQ(vantrel::standin::chromium::Base64Decode("Zm9v\nYmFy"), "foobar") << "line breaks are skipped";
}

TEST(ChromiumProtocol, NetworkErrorsMapToWebErrorStatus) {
  // Both an unknown name and the empty name fall back to UNEXPECTED_ERROR.
  const std::pair<const char*, COREWEBVIEW2_WEB_ERROR_STATUS> cases[] = {
      {"net::ERR_CONNECTION_REFUSED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
      {"net::ERR_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
      {"net::ERR_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
      {"net::ERR_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
      {"net::ERR_CERT_AUTHORITY_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID},
      {"net::ERR_SOMETHING_NEW", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR},
      {"", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR},
  };
  for (const auto& [name, status] : cases)
    EXPECT_EQ(vantrel::standin::chromium::WebErrorStatusOf(name), status) << name;
}

}  // namespace

namespace {

// A scenario step's script: the first of its answer and the give-up counts,
// once; only a give-up is recorded. (Natively a delayed post runs at the
// next pump, so the limit has passed whenever the queue is pumped.)
TEST(ScenarioScripts, TheAnswerOrTheGiveUpCountsOnce) {
  // A session and home thread of its own, outside the fixture, since no web view is needed.
  std::shared_ptr<Session> session = Session::Create();
  std::shared_ptr<HomeThread> home = HomeThread::OnThisThread(session);
  // Keeps transcript lines so Lines() can be read back afterwards.
  session->transcript().KeepLines(true);
  std::vector<std::string> got;
  const auto record = [&](HRESULT hr, const ustring& value) {
    got.push_back((hr == S_OK ? "ok " : "failed ") + vantrel::Utf16ToUtf8(value));
  };

  // Answered before any pump, the answer counts and the later give-up is dropped, so nothing
  // reaches the transcript.
  const auto answered = vantrel::standin::AnswerWithin(home, 10000, "document.title", record);
  answered(S_OK, u"\"page\"");
  session->Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"ok \"page\""}));
  EXPECT_TRUE(session->transcript().Lines().empty());

  got.clear();
  const auto lost = vantrel::standin::AnswerWithin(home, 10000, "window.done", record);
  // Pumping first lets the give-up fire, so the record gets "failed null".
  session->Pump();
  lost(S_OK, u"true");  // too late
  EXPECT_EQ(got, (std::vector<std::string>{"failed null"}));
  // The give-up is written as a one-field JSON object naming the script that went unanswered.
  EXPECT_EQ(session->transcript().Lines(), (std::vector<std::string>{"{\"unanswered\":\"window.done\"}"}));
}

}  // namespace
