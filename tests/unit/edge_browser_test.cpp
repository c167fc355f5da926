/*
 * Tests TCustomEdgeBrowser through TestBrowser, which runs against a session that records each
 * browser call as a JSON line in a transcript and counts event registrations and live objects.
 * Creation starts when the control gets a parent (ParentChanged), moves the state from None to
 * Creating, and reaches Created or Failed only when Settle or Pump runs the completions queued for
 * the thread. Page() raises browser-side events such as navigation, messages, focus and keys, so
 * the tests can check what the control's handlers receive. The tests then read the control's
 * state, LastErrorCode, the transcript and the registration counts to check each rule.
 */
#include "shared/edge/edge_browser.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "platform/com_text.h"
#include "platform/memory_istream.h"
#include "tests/unit/test_browser.h"

namespace vantrel {
namespace {

using test::kAccessDenied;
using test::kNotFound;
using test::TestBrowser;

using State = TCustomEdgeBrowser::TBrowserControlState;

// Every event the control registers when its browser is created and removes on CloseWebView; tests
// check each has exactly one registration.
const char* const kAllEvents[] = {"NavigationStarting",
                                  "NavigationCompleted",
                                  "SourceChanged",
                                  "HistoryChanged",
                                  "ContentLoading",
                                  "DocumentTitleChanged",
                                  "NewWindowRequested",
                                  "FrameNavigationStarting",
                                  "FrameNavigationCompleted",
                                  "WebResourceRequested",
                                  "ScriptDialogOpening",
                                  "PermissionRequested",
                                  "ProcessFailed",
                                  "WebMessageReceived",
                                  "ContainsFullScreenElementChanged",
                                  "WindowCloseRequested",
                                  "ZoomFactorChanged",
                                  "MoveFocusRequested",
                                  "AcceleratorKeyPressed",
                                  "GotFocus",
                                  "LostFocus"};

class EdgeBrowserTest : public ::testing::Test, public test::StandInFixture {
 protected:
  // Counts transcript lines whose "call" field is exactly this name; the surrounding quotes keep
  // "Close" from matching longer names.
  int CountCalls(const std::string& call) const {
    int n = 0;
    for (const auto& line : Transcript()) n += line.find("\"call\":\"" + call + "\"") != std::string::npos;
    return n;
  }
  // A control with a created browser.
  std::unique_ptr<TestBrowser> Created() {
    auto browser = std::make_unique<TestBrowser>(session);
    browser->ParentChanged(true);
    browser->Settle();
    EXPECT_EQ(browser->BrowserControlState(), State::Created);
    return browser;
  }
};

TEST_F(EdgeBrowserTest, CreationReachesCreatedAndRegistersEveryEventOnce) {
  TestBrowser browser(session);
  std::vector<HRESULT> completions;
  std::vector<int> handlersWhenCompleted;
  browser.SetOnCreateWebViewCompleted([&](TCustomEdgeBrowser*, HRESULT hr) {
    completions.push_back(hr);
    // Records the registration count at the moment the host's handler runs, to show the events
    // came first.
    handlersWhenCompleted.push_back(Page().Registrations("WebMessageReceived"));
  });
  EXPECT_EQ(browser.BrowserControlState(), State::None);
  browser.ParentChanged(true);
  EXPECT_EQ(browser.BrowserControlState(), State::Creating);
  EXPECT_TRUE(completions.empty()) << "completions arrive later, through the thread's queue";
  // While Creating, a second parent does not request a second environment.
  browser.ParentChanged(true);  // a second parent while creating starts nothing
  EXPECT_EQ(browser.environmentRequests, 1);
  browser.Settle();

  EXPECT_EQ(browser.BrowserControlState(), State::Created);
  EXPECT_EQ(completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(handlersWhenCompleted, std::vector<int>{1}) << "events are registered before the host's handler runs";
  EXPECT_TRUE(browser.WebViewCreated());
  EXPECT_DOUBLE_EQ(browser.SizeRatio(), 1.0);
  for (const char* event : kAllEvents) EXPECT_EQ(Page().Registrations(event), 1) << event;
  EXPECT_EQ(CountCalls("put_Bounds"), 1);
  // The last call is the bounds set to the whole client area at ratio 1.0.
  EXPECT_NE(Transcript().back().find("[0,0,801,600]"), std::string::npos);
  EXPECT_EQ(session->Violations(), 0);
}

// An environment failure, whether the loader is missing, the call is refused, or the completion
// fails, reaches the completion handler once. The state stays Creating rather than Failed, and a
// later CreateWebView does not ask again. A missing loader reports E_FAIL.
TEST_F(EdgeBrowserTest, EnvironmentFailureIsReportedOnceAndCreationStaysCreating) {
  struct Case {
    const char* name;
    bool loaderMissing;
    HRESULT callResult, completionResult, expected;
  } cases[] = {
      {"no loader library", true, S_OK, S_OK, E_FAIL},
      {"environment refused at once", false, kAccessDenied, S_OK, kAccessDenied},
      {"environment completed with a failure", false, S_OK, kNotFound, kNotFound},
  };
  for (const Case& c : cases) {
    session = test::NewStandInSession();
    session->config().environmentCallResult = c.callResult;
    session->config().environmentResult = c.completionResult;
    TestBrowser browser(session);
    browser.loaderMissing = c.loaderMissing;
    std::vector<HRESULT> completions;
    browser.SetOnCreateWebViewCompleted([&](TCustomEdgeBrowser*, HRESULT hr) { completions.push_back(hr); });
    browser.ParentChanged(true);
    browser.Settle();
    EXPECT_EQ(browser.BrowserControlState(), State::Creating) << c.name;
    EXPECT_EQ(completions, std::vector<HRESULT>{c.expected}) << c.name;
    EXPECT_EQ(browser.LastErrorCode(), c.expected) << c.name;
    browser.CreateWebView();
    EXPECT_EQ(browser.environmentRequests, 1) << c.name << ": further CreateWebView calls start nothing";
  }
}

// A failure after the environment, in the controller's completion, in getting the browser from it,
// or in getting its settings, moves the state to Failed. With a completion handler the handler
// gets the code; without one the control raises an error whose text ends with the code, recorded
// in raised.
TEST_F(EdgeBrowserTest, ControllerFailureGoesToFailedWithOrWithoutAHandler) {
  struct Case {
    const char* name;
    HRESULT controller, coreWebView2, settings;
  } cases[] = {
      {"controller completion", kAccessDenied, S_OK, S_OK},
      {"browser of the controller", S_OK, kAccessDenied, S_OK},
      {"settings of the browser", S_OK, S_OK, kAccessDenied},
  };
  for (const Case& c : cases) {
    for (bool withHandler : {true, false}) {
      session = test::NewStandInSession();
      session->config().controllerResult = c.controller;
      session->config().coreWebView2Result = c.coreWebView2;
      session->config().settingsResult = c.settings;
      TestBrowser browser(session);
      std::vector<HRESULT> completions;
      if (withHandler) {
        browser.SetOnCreateWebViewCompleted([&](TCustomEdgeBrowser*, HRESULT hr) { completions.push_back(hr); });
      }
      browser.ParentChanged(true);
      browser.Settle();
      EXPECT_EQ(browser.BrowserControlState(), State::Failed) << c.name;
      EXPECT_EQ(browser.LastErrorCode(), kAccessDenied) << c.name;
      if (withHandler) {
        EXPECT_EQ(completions, std::vector<HRESULT>{kAccessDenied}) << c.name;
        EXPECT_TRUE(browser.raised.empty()) << c.name;
      } else {
        // The number after "|" is the failure code as an unsigned decimal, the same code
        // LastErrorCode returns.
        EXPECT_EQ(browser.raised, std::vector<std::string>{"Failed to create Edge browser control|2147942405"})
            << c.name;
      }
    }
  }
}

// A controller call refused outright keeps the code in LastErrorCode but leaves the state Creating
// and never calls the completion handler.
TEST_F(EdgeBrowserTest, ControllerCallRefusedStaysCreatingSilently) {
  session->config().controllerCallResult = kAccessDenied;
  TestBrowser browser(session);
  int completions = 0;
  browser.SetOnCreateWebViewCompleted([&](TCustomEdgeBrowser*, HRESULT) { ++completions; });
  browser.ParentChanged(true);
  browser.Settle();
  EXPECT_EQ(browser.BrowserControlState(), State::Creating);
  EXPECT_EQ(browser.LastErrorCode(), kAccessDenied);
  EXPECT_EQ(completions, 0);
}

TEST_F(EdgeBrowserTest, NavigateBeforeCreationIsStoredAndFollowsTheHandlersOwnNavigation) {
  TestBrowser browser(session);
  // A URL of only whitespace is dropped; any other is stored exactly as given, leading space
  // included.
  browser.Navigate(u" \t\r\n");
  EXPECT_TRUE(browser.LastURL().empty());
  browser.Navigate(u" file:///app/index.html");
  EXPECT_EQ(browser.LastURL(), u" file:///app/index.html");
  browser.SetOnCreateWebViewCompleted(
      [](TCustomEdgeBrowser* sender, HRESULT) { sender->Navigate(u"file:///app/first.html"); });
  browser.ParentChanged(true);
  browser.Settle();
  std::vector<std::string> navigations;
  for (const auto& line : Transcript()) {
    if (line.find("\"call\":\"Navigate\"") != std::string::npos) navigations.push_back(line);
  }
  ASSERT_EQ(navigations.size(), 2u);
  EXPECT_NE(navigations[0].find("first.html"), std::string::npos);
  EXPECT_NE(navigations[1].find("\" file:///app/index.html\""), std::string::npos) << "passed unchanged";
}

// Bounds are left, top, left + width × ratio and top + height × ratio, with fractions dropped. At
// 0.5 a width of 801 gives 400; the client 10, 20, 111, 221 (101 by 201) gives 10, 20, 60, 120.
TEST_F(EdgeBrowserTest, BoundsFollowTheSizeRatio) {
  auto browser = Created();
  browser->SetSizeRatio(0.5);
  EXPECT_NE(Transcript().back().find("[0,0,400,300]"), std::string::npos);
  browser->client = {10, 20, 111, 221};
  browser->Resize();
  EXPECT_NE(Transcript().back().find("[10,20,60,120]"), std::string::npos);
}

TEST_F(EdgeBrowserTest, MinimiseAndRestoreHideAndShowTheBrowser) {
  auto browser = Created();
  session->transcript().Clear();
  // 0xF020 hides the browser and 0xF021 is ignored, so it adds no transcript line; the third
  // command shows it again, and VisibleChanged(false) hides it.
  browser->SysCommand(0xF020);
  browser->SysCommand(0xF021);  // low bits set: not a minimise
  browser->SysCommand(0xF120);
  browser->VisibleChanged(false);
  const auto& t = Transcript();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NE(t[0].find("\"value\":false"), std::string::npos);
  EXPECT_NE(t[1].find("\"value\":true"), std::string::npos);
  EXPECT_NE(t[2].find("\"value\":false"), std::string::npos);
}

TEST_F(EdgeBrowserTest, CloseWebViewRemovesEveryRegistrationAndKeepsState) {
  auto browser = Created();
  browser->SubscribeToCDPEvent(u"Network.requestWillBeSent");
  // The test holds its own reference to the controller across CloseWebView and drops it before
  // creating again.
  ComPtr<ICoreWebView2Controller> controller = ComPtr<ICoreWebView2Controller>::Share(browser->ControllerInterface());
  browser->CloseWebView();
  // Closing removes every event registration, the DevTools subscription included, and calls Close
  // once. It leaves the state Created and keeps the settings and environment, so CreateWebView
  // below can start over.
  for (const char* event : kAllEvents) EXPECT_EQ(Page().Registrations(event), 0) << event;
  EXPECT_EQ(Page().Registrations("DevTools:Network.requestWillBeSent"), 0);
  EXPECT_EQ(CountCalls("Close"), 1);
  EXPECT_FALSE(browser->WebViewCreated());
  EXPECT_EQ(browser->BrowserControlState(), State::Created);
  EXPECT_NE(browser->SettingsInterface(), nullptr);
  EXPECT_NE(browser->EnvironmentInterface(), nullptr);
  controller.Reset();
  browser->CreateWebView();
  EXPECT_EQ(browser->BrowserControlState(), State::Creating);
  browser->Settle();
  EXPECT_TRUE(browser->WebViewCreated());
}

// After the control is destroyed and the queue pumped, exactly one object more than before stays
// alive.
TEST_F(EdgeBrowserTest, OnlyTheEnvironmentOutlivesTheControl) {
  const int before = session->LiveObjects();
  {
    auto browser = Created();
    Page().Navigate(u"file:///app/index.html");
    Page().PostMessageJson(u"{\"id\":1}");
    browser->SubscribeToCDPEvent(u"Log.entryAdded");
    browser->Settle();
    // Navigation, a message and a subscription create several objects, so the final count checks
    // that they were all released.
    EXPECT_GT(session->LiveObjects(), before + 3);
    browser->CloseWebView();
  }
  session->Pump();
  EXPECT_EQ(session->LiveObjects(), before + 1) << "the environment's extra reference is kept on purpose";
}

// Reading a setting without a browser throws EEdgeError with E_FAIL and leaves LastErrorCode at
// S_OK; setting one throws as well. With a browser, a setter forwards to the settings and the
// getter reads back through them.
TEST_F(EdgeBrowserTest, SettingsRaiseWithoutABrowserAndForwardWithOne) {
  TestBrowser browser(session);
  for (auto read : {&TCustomEdgeBrowser::ScriptEnabled, &TCustomEdgeBrowser::DevToolsEnabled,
                    &TCustomEdgeBrowser::ZoomControlEnabled}) {
    try {
      (browser.*read)();
      ADD_FAILURE() << "no error";
    } catch (const EEdgeError& e) {
      EXPECT_STREQ(e.what(), "WebView2 not instantiated");
      EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
  }
  EXPECT_THROW(browser.SetScriptEnabled(true), EEdgeError);
  EXPECT_EQ(browser.LastErrorCode(), S_OK);

  auto created = Created();
  created->SetDefaultContextMenusEnabled(false);
  EXPECT_FALSE(created->DefaultContextMenusEnabled());
  EXPECT_TRUE(created->ScriptEnabled());
  EXPECT_NE(Transcript().back().find("AreDefaultContextMenusEnabled"), std::string::npos);
}

// Without a browser, properties return fallbacks (zoom 0, empty title and URL, process id 0, no
// going back), and setting the zoom neither throws nor calls anything. The version comes from the
// loader, so it is empty and LastErrorCode is E_FAIL once the loader is missing. ExecuteScript
// does nothing: no handler call, no transcript line.
TEST_F(EdgeBrowserTest, PropertiesWithoutABrowserGiveTheirFallbacks) {
  TestBrowser browser(session);
  EXPECT_DOUBLE_EQ(browser.ZoomFactor(), 0.0);
  browser.SetZoomFactor(2.0);
  EXPECT_TRUE(browser.DocumentTitle().empty());
  EXPECT_TRUE(browser.LocationURL().empty());
  EXPECT_EQ(browser.BrowserProcessID(), 0u);
  EXPECT_FALSE(browser.CanGoBack());
  EXPECT_EQ(browser.BrowserVersionInfo(), u"119.0.1.2");
  browser.loaderMissing = true;
  EXPECT_TRUE(browser.BrowserVersionInfo().empty());
  EXPECT_EQ(browser.LastErrorCode(), E_FAIL);
  int scripts = 0;
  browser.SetOnExecuteScript([&](TCustomEdgeBrowser*, HRESULT, const ustring&) { ++scripts; });
  browser.ExecuteScript(u"1+1");
  browser.Settle();
  EXPECT_EQ(scripts, 0);
  EXPECT_TRUE(Transcript().empty());
}

TEST_F(EdgeBrowserTest, PropertiesWithABrowser) {
  auto browser = Created();
  EXPECT_TRUE(browser->LocationURL().empty()) << "about:blank reads as empty";
  // about:blank in any letter case reads as an empty URL.
  Page().Navigate(u"ABOUT:BLANK");
  EXPECT_TRUE(browser->LocationURL().empty());
  Page().Navigate(u"file:///app/index.html");
  EXPECT_EQ(browser->LocationURL(), u"file:///app/index.html");
  EXPECT_EQ(browser->DocumentTitle(), u"Stand-in Page");
  // With a browser the version comes from the browser, not the loader, so it differs from the
  // fallback test's value.
  EXPECT_EQ(browser->BrowserVersionInfo(), u"120.0.2210.91");
  EXPECT_EQ(browser->BrowserProcessID(), 4242u);
  browser->SetZoomFactor(1.5);
  EXPECT_DOUBLE_EQ(browser->ZoomFactor(), 1.5);
  // Ends the process whose id BrowserProcessID reported.
  browser->CloseBrowserProcess();
  EXPECT_EQ(browser->endedProcesses, std::vector<uint32_t>{4242});
}

TEST_F(EdgeBrowserTest, ScriptsAndCapturesReportTheirCompletions) {
  auto browser = Created();
  std::vector<ustring> results;
  browser->SetOnExecuteScript([&](TCustomEdgeBrowser*, HRESULT hr, const ustring& json) {
    EXPECT_EQ(hr, S_OK);
    results.push_back(json);
  });
  // The script's JSON result reaches the handler unchanged.
  session->config().scriptResult = "{\"a\":1}";
  browser->ExecuteScript(u"vtl.events.onCloseQuery();");
  browser->Settle();
  EXPECT_EQ(results, std::vector<ustring>{u"{\"a\":1}"});

  std::vector<HRESULT> captures;
  browser->SetOnCapturePreviewCompleted([&](TCustomEdgeBrowser*, HRESULT hr) { captures.push_back(hr); });
  TMemoryStream image;
  image.Write("0123456789abcdefghijklmnopqrstuvwxyz", 36);
  // The capture writes over the stream from its start: 36 bytes in, 36 bytes after, beginning with
  // the written image. JPEG is sent to the browser as format 1.
  browser->CapturePreview(image, TCustomEdgeBrowser::TPreviewFormat::JPEG);
  browser->Settle();
  EXPECT_EQ(captures, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(image.Size(), 36u) << "written from position 0, not shortened";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Data()), 4), "\x89PNG");
  EXPECT_NE(Transcript()[Transcript().size() - 1].find("\"format\":1"), std::string::npos);

  // When the target file cannot be created no completion comes, and the code is kept in
  // LastErrorCode.
  browser->CapturePreview(u"Z:\\no\\such\\folder\\shot.png");
  browser->Settle();
  EXPECT_EQ(captures.size(), 1u) << "no event when the file cannot be created";
  EXPECT_EQ(browser->LastErrorCode(), kAccessDenied);
}

// A page that agrees to close ends the control before the browser has
// completed the script that asked it: completions that come later reach
// nothing (they read a freed control before, and the program crashed).
TEST_F(EdgeBrowserTest, CompletionsAfterTheControlIsGoneReachNothing) {
  // Counts both the script and the capture handlers.
  int reported = 0;
  TMemoryStream image;  // the capture's target outlives what it waits for
  {
    auto browser = Created();
    browser->SetOnExecuteScript([&](TCustomEdgeBrowser*, HRESULT, const ustring&) { ++reported; });
    browser->SetOnCapturePreviewCompleted([&](TCustomEdgeBrowser*, HRESULT) { ++reported; });
    browser->ExecuteScript(u"vtl.events.onCloseQuery();");
    browser->CapturePreview(image, TCustomEdgeBrowser::TPreviewFormat::PNG);
  }
  // Runs the completions queued for the control after it has been destroyed.
  session->Pump();
  EXPECT_EQ(reported, 0);
}

// A second subscription to the same event adds no registration, so each event reaches the handler
// once.
TEST_F(EdgeBrowserTest, DevToolsDoubleSubscriptionKeepsOneRegistration) {
  auto browser = Created();
  std::vector<std::pair<ustring, ustring>> events;
  browser->SetOnDevToolsProtocolEventReceived(
      [&](TCustomEdgeBrowser*, const ustring& name, const ustring& json) { events.emplace_back(name, json); });
  browser->SubscribeToCDPEvent(u"Network.x");
  browser->SubscribeToCDPEvent(u"Network.x");
  EXPECT_EQ(Page().Registrations("DevTools:Network.x"), 1);
  Page().DevToolsEvent(u"Network.x", u"{\"p\":2}");
  EXPECT_EQ(events, (std::vector<std::pair<ustring, ustring>>{{u"Network.x", u"{\"p\":2}"}}));
}

// With no handler assigned, events do not read their values: LastErrorCode keeps the code left by
// the failed capture. Once a title handler is set, the title is read when the event is dispatched,
// which sets LastErrorCode to S_OK.
TEST_F(EdgeBrowserTest, UnassignedEventsReadNothing) {
  auto browser = Created();
  browser->CapturePreview(u"Z:\\no\\such\\folder\\shot.png");  // leaves a known code
  Page().ChangeTitle(u"New");
  browser->ControllerInterface()->put_ZoomFactor(2.0);  // as the person zooms the page
  browser->Settle();
  Page().SetFullScreen(true);
  EXPECT_EQ(browser->LastErrorCode(), kAccessDenied);

  std::vector<ustring> titles;
  browser->SetOnDocumentTitleChanged([&](TCustomEdgeBrowser*, const ustring& title) { titles.push_back(title); });
  Page().ChangeTitle(u"Read when dispatched");
  EXPECT_EQ(titles, std::vector<ustring>{u"Read when dispatched"});
  EXPECT_EQ(browser->LastErrorCode(), S_OK);
}

// A navigation with false fails: the starting URL, a new source, content loading with its error
// flag and id, then a failed completion with its status. Events without a handler, such as
// HistoryChanged, add nothing to seen.
TEST_F(EdgeBrowserTest, EventsCarryTheirValues) {
  auto browser = Created();
  std::vector<std::string> seen;
  browser->SetOnNavigationStarting([&](TCustomEdgeBrowser*, TNavigationStartingEventArgs* a) {
    LPWSTR uri = nullptr;
    a->ArgsInterface()->get_Uri(&uri);
    seen.push_back("starting " + Utf16ToUtf8(TakeCoTaskString(uri)));
  });
  browser->SetOnSourceChanged(
      [&](TCustomEdgeBrowser*, bool isNew) { seen.push_back(isNew ? "source new" : "source"); });
  browser->SetOnContentLoading([&](TCustomEdgeBrowser*, bool error, uint64_t id) {
    seen.push_back("loading " + std::to_string(error) + " " + std::to_string(id));
  });
  browser->SetOnNavigationCompleted([&](TCustomEdgeBrowser*, bool ok, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    seen.push_back("completed " + std::to_string(ok) + " " + std::to_string(status));
  });
  browser->SetOnContainsFullScreenElementChanged(
      [&](TCustomEdgeBrowser*, bool full) { seen.push_back(full ? "fullscreen" : "windowed"); });
  browser->SetOnZoomFactorChanged([&](TCustomEdgeBrowser*, double z) { seen.push_back("zoom " + std::to_string(z)); });
  browser->SetOnProcessFailed([&](TCustomEdgeBrowser*, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    seen.push_back("failed " + std::to_string(kind));
  });
  // Permission and new-window handlers answer through their argument interfaces; the transcript's
  // last two lines show the state set and the request marked handled.
  browser->SetOnWindowCloseRequested([&](void*) { seen.push_back("close"); });
  browser->SetOnPermissionRequested([&](TCustomEdgeBrowser*, TPermissionRequestedEventArgs* a) {
    a->ArgsInterface()->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
  });
  browser->SetOnNewWindowRequested(
      [&](TCustomEdgeBrowser*, TNewWindowRequestedEventArgs* a) { a->ArgsInterface()->put_Handled(TRUE); });

  Page().Navigate(u"http://unreachable/", false);
  browser->Settle();
  Page().SetFullScreen(true);
  browser->ControllerInterface()->put_ZoomFactor(1.25);
  browser->Settle();
  Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  Page().RequestClose();
  Page().RequestPermission(COREWEBVIEW2_PERMISSION_KIND_CAMERA, u"file:///");
  Page().RequestNewWindow(u"file:///app/other.html");

  EXPECT_EQ(seen, (std::vector<std::string>{"starting http://unreachable/", "source new", "loading 1 1",
                                            "completed 0 12", "fullscreen", "zoom 1.250000", "failed 1", "close"}));
  const auto& t = Transcript();
  EXPECT_NE(t[t.size() - 2].find("\"state\":1"), std::string::npos);
  EXPECT_NE(t.back().find("\"handled\":true"), std::string::npos);
}

// The argument wrapper lives only while the handler runs, but an interface taken from it with
// Share stays readable afterwards.
TEST_F(EdgeBrowserTest, ArgumentObjectsLiveOnlyForTheHandlerButTheInterfaceMayBeKept) {
  auto browser = Created();
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs> kept;
  browser->SetOnWebMessageReceived([&](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs* a) {
    kept = ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::Share(a->ArgsInterface());
  });
  Page().PostMessageJson(u"{\"page\":1}");
  ASSERT_TRUE(kept);
  LPWSTR json = nullptr;
  ASSERT_EQ(kept->get_WebMessageAsJson(&json), S_OK);
  EXPECT_EQ(TakeCoTaskString(json), u"{\"page\":1}");

  // Replacing the handler sends the next message to the new one only.
  int first = 0, second = 0;
  // Setting a handler replaces the previous one, so only the second counter moves.
  browser->SetOnWebMessageReceived([&](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs*) { ++first; });
  browser->SetOnWebMessageReceived([&](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs*) { ++second; });
  Page().PostMessageString(u"hello");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// An exception from a host handler is caught inside the control and does not reach the caller; the
// next message reaches the new handler as usual.
TEST_F(EdgeBrowserTest, AnErrorInAHostHandlerDoesNotEscapeIntoTheBrowser) {
  auto browser = Created();
  browser->SetOnWebMessageReceived(
      [](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs*) { throw std::runtime_error("host failed"); });
  EXPECT_NO_THROW(Page().PostMessageJson(u"{}"));
  int calls = 0;
  browser->SetOnWebMessageReceived([&](TCustomEdgeBrowser*, TWebMessageReceivedEventArgs*) { ++calls; });
  Page().PostMessageJson(u"{}");
  EXPECT_EQ(calls, 1);
}

TEST_F(EdgeBrowserTest, FocusAndKeys) {
  auto browser = Created();
  int enters = 0, exits = 0;
  browser->OnEnter = [&](TCustomEdgeBrowser*) { ++enters; };
  browser->OnExit = [&](TCustomEdgeBrowser*) { ++exits; };
  session->transcript().Clear();

  // Focus the browser took itself calls OnEnter but is not pushed back into it with MoveFocus;
  // DoEnter and SetFocus each push focus once.
  Page().GotFocus();
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(CountCalls("MoveFocus"), 0) << "the browser's own focus is not pushed back into it";
  browser->DoEnter();
  EXPECT_EQ(CountCalls("MoveFocus"), 1);
  browser->SetFocus();
  EXPECT_EQ(CountCalls("MoveFocus"), 2);
  Page().LostFocus();
  EXPECT_EQ(exits, 1);

  // Next and previous focus requests pass true and false to selectNext; a programmatic one is
  // ignored.
  Page().MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT);
  Page().MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS);
  Page().MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  EXPECT_EQ(browser->selectNext, (std::vector<bool>{true, false}));

  // AcceleratorKey returns whether the key was taken: refused at first, then taken once
  // acceptShortCut is set. One message per key event is recorded in order, the refused key down
  // included.
  EXPECT_FALSE(Page().AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x41, 1));
  browser->acceptShortCut = true;
  EXPECT_TRUE(Page().AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 0x73, 1));
  EXPECT_TRUE(Page().AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 0x73, 1));
  EXPECT_EQ(browser->shortCutMessages, (std::vector<UINT>{0x100, 0x104, 0x105}));
}

// A recreated window requests a new environment at once, without waiting for a parent, and resets
// the size ratio to 1.0; after settling the browser exists again.
TEST_F(EdgeBrowserTest, RemadeWindowRecreatesTheBrowserAtOnce) {
  auto browser = Created();
  browser->SetSizeRatio(0.5);
  browser->WindowRecreated();
  EXPECT_EQ(browser->environmentRequests, 2) << "a new environment at once";
  EXPECT_DOUBLE_EQ(browser->SizeRatio(), 1.0);
  browser->Settle();
  EXPECT_TRUE(browser->WebViewCreated());
  EXPECT_EQ(CountCalls("CreateCoreWebView2Environment"), 2);
}

}  // namespace
}  // namespace vantrel
