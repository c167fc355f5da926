/*
 * Tests a browser form core by driving a TestForm against the simulated browser from
 * test::StandInFixture, and reading the calls and events it records through Transcript(). Each
 * test builds a form on the fixture's session, sets options, then calls Start so the browser is
 * created and ready. Page() then raises browser events such as navigations, new-window requests,
 * permission prompts, web messages and process failures. Work the form defers runs only on
 * Browser().Settle(), so tests can show that launches and reloads happen after an event and not
 * inside it. The form's now, running and started members let a test move the clock, set how many
 * children are running and see which processes were launched.
 */
#include "shared/hosting/browser_form_core.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/test_form.h"

namespace vantrel {
namespace {

using test::TestForm;

// These pieces are compared character for character with ComposePageScripts, so any change to the
// form's scripts must be made here too.
const std::u16string kDragOver = u"window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);";
const std::u16string kDrop = u"window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);";
// The click piece is expected only outside runtime mode, and the message it posts is the one the
// permissions test sends by hand to move focus.
const std::u16string kClick =
    u"window.addEventListener(\"click\", function () "
    u"{window.chrome.webview.postMessage(\"vtl-webbrowser-clicked\");});";

class BrowserFormTest : public ::testing::Test, public test::StandInFixture {
 protected:
  // Giving the browser a parent starts creation, which the transcript records as environment then
  // controller. Settle runs the pending completions, so the browser is ready when Start returns.
  void Start(TestForm& form) {
    form.Browser().ParentChanged(true);
    form.Browser().Settle();
  }
};

// Current browsers raise the older filter's event only for the main frame
// and its same-origin frames: where the newer filter exists it is used.
TEST_F(BrowserFormTest, EveryFrameAndWorkerIsFilteredWhereTheBrowserOffersIt) {
  // The simulated browser now offers the newer filter call, so the form is expected to choose it
  // over the older one.
  session->config().offersWebView22 = true;
  TestForm form(session);
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  bool newer = false, older = false;
  // Every recorded line is scanned: the newer call must appear with uri * and context 0, and the
  // older call must appear nowhere. 4294967295 is all 32 bits set, so every source kind is
  // included.
  for (const auto& line : Transcript()) {
    newer |= line ==
             "{\"call\":\"AddWebResourceRequestedFilterWithRequestSourceKinds\",\"uri\":\"*\","
             "\"context\":0,\"kinds\":4294967295}";
    older |= line.find("\"call\":\"AddWebResourceRequestedFilter\"") != std::string::npos;
  }
  EXPECT_TRUE(newer);
  EXPECT_FALSE(older);
  // A request for the start page must reach the form's handler marked as filtered.
  Page().RequestResource(u"file:///index.html");
  EXPECT_NE(Transcript().back().find("\"filtered\":true"), std::string::npos);
}

// Each piece is preceded by \r. The window.vtl line appears only with external enabled, the drag
// and drop blockers appear always, and the click reporter appears only when not in runtime mode.
TEST_F(BrowserFormTest, PageScriptsAreComposedPieceByPiece) {
  TestForm form(session);
  form.SetIsRuntime(true);
  EXPECT_EQ(form.ComposePageScripts(), u"\r" + kDragOver + u"\r" + kDrop);
  form.SetWithExternal(true);
  EXPECT_EQ(form.ComposePageScripts(), u"\rwindow.vtl = {};\r" + kDragOver + u"\r" + kDrop);
  form.SetIsRuntime(false);
  EXPECT_EQ(form.ComposePageScripts(), u"\rwindow.vtl = {};\r" + kDragOver + u"\r" + kDrop + u"\r" + kClick);
}

TEST_F(BrowserFormTest, ReadyBrowserGetsScriptsSettingsFilterAndStartPage) {
  TestForm form(session);
  form.SetIsRuntime(true);
  form.SetAllowDebug(true);
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  // put_Bounds lines are skipped so the fixed indexes below do not depend on how often bounds are
  // set.
  std::vector<std::string> calls;
  for (const auto& line : Transcript()) {
    if (line.find("\"call\":\"put_Bounds\"") != std::string::npos) continue;
    if (line.find("\"call\"") != std::string::npos) calls.push_back(line);
  }
  // ASSERT stops the test here, so calls[11] is never read from a shorter list.
  ASSERT_GE(calls.size(), 12u);
  EXPECT_EQ(calls[0], "{\"call\":\"CreateCoreWebView2Environment\"}");
  EXPECT_EQ(calls[1], "{\"call\":\"CreateCoreWebView2Controller\",\"parent\":true}");
  // These are the seven settings in the order they are applied. With runtime mode and AllowDebug
  // both set, dev tools are expected on, while the status bar, zoom control and default context
  // menus are expected off.
  const char* settings[] = {"\"IsScriptEnabled\",\"value\":true",
                            "\"IsStatusBarEnabled\",\"value\":false",
                            "\"IsZoomControlEnabled\",\"value\":false",
                            "\"IsWebMessageEnabled\",\"value\":true",
                            "\"IsBuiltInErrorPageEnabled\",\"value\":true",
                            "\"AreDevToolsEnabled\",\"value\":true",
                            "\"AreDefaultContextMenusEnabled\",\"value\":false"};
  for (int i = 0; i < 7; ++i) EXPECT_NE(calls[2 + i].find(settings[i]), std::string::npos) << calls[2 + i];
  // This test does not set offersWebView22, and the older filter call is expected at index 9,
  // followed by the script and then the navigation.
  EXPECT_EQ(calls[9], "{\"call\":\"AddWebResourceRequestedFilter\",\"uri\":\"*\",\"context\":0}");
  EXPECT_NE(calls[10].find("AddScriptToExecuteOnDocumentCreated"), std::string::npos);
  EXPECT_EQ(calls[11], "{\"call\":\"Navigate\",\"uri\":\"file:///index.html\"}");
  // The start page is asked for once the page scripts are in effect: its
  // document has them.
  const auto t = Transcript();
  // scripts:1 shows that one page script was registered when the start page's document was
  // created.
  EXPECT_NE(std::find(t.begin(), t.end(), "{\"event\":\"document\",\"uri\":\"file:///index.html\",\"scripts\":1}"),
            t.end());
  const auto scripts = Page().DocumentScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], u"\r" + kDragOver + u"\r" + kDrop);

  // Changing the options now has no effect on the running browser.
  form.SetAllowContextMenu(true);
  // Settings are applied once when the browser is created, so a later SetAllowContextMenu leaves
  // the running browser's value false.
  EXPECT_FALSE(form.Browser().DefaultContextMenusEnabled());
}

TEST_F(BrowserFormTest, FailedCreationDoesNothing) {
  // Controller creation is made to return a failing HRESULT. After Start, no line may contain a
  // script, setting or navigation call.
  session->config().controllerResult = static_cast<HRESULT>(0x80004005u);
  TestForm form(session);
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  for (const auto& line : Transcript()) {
    EXPECT_EQ(line.find("AddScript"), std::string::npos);
    EXPECT_EQ(line.find("settings.put"), std::string::npos);
    EXPECT_EQ(line.find("Navigate"), std::string::npos);
  }
}

// Only the app's own page opens windows of the app, a few a second and a
// bounded number at once; whether the user asked is passed on (such
// windows outlive the main window).
TEST_F(BrowserFormTest, NewWindowsComeFromTheAppsOwnPagesWithinLimits) {
  TestForm form(session);
  form.SetIsRuntime(true);
  form.SetRuntimeAppID(u"com.example.demo");
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  // Each request raises a new-window event, settles so the deferred launch runs, and returns how
  // many children have been started so far.
  const auto request = [&](bool user) {
    Page().RequestNewWindow(u"file:///w.html", user);
    form.Browser().Settle();
    return form.started.size();
  };
  // The first three requests, all at the same clock reading, start a child and the fourth is
  // refused. Moving the clock on by 1001 ms lets one more start.
  EXPECT_EQ(request(true), 1u);
  EXPECT_EQ(request(false), 2u);
  EXPECT_EQ(form.userInitiated, (std::vector<bool>{true, false}));
  EXPECT_EQ(request(false), 3u);
  EXPECT_EQ(request(false), 3u) << "a fourth in the same second";
  form.now += std::chrono::milliseconds(1001);
  EXPECT_EQ(request(false), 4u);
  // With running at kMaxChildInstances, even a user-initiated request made after the rate window
  // is refused. Setting running back to 0 lets the fifth child start.
  form.running = TBrowserFormCore::kMaxChildInstances;
  form.now += std::chrono::seconds(5);
  EXPECT_EQ(request(true), 4u) << "too many still running";
  form.running = 0;
  EXPECT_EQ(request(true), 5u);
  // A page that is not the app's own starts nothing, and its window is
  // handled all the same: the browser opens none either.
  Page().Navigate(u"https://example.com/evil.html");
  form.Browser().Settle();
  form.now += std::chrono::seconds(5);
  EXPECT_EQ(request(true), 5u);
  EXPECT_NE(Transcript().back().find("\"handled\":true"), std::string::npos);
}

TEST_F(BrowserFormTest, NewWindowsBecomeNewProcessesInRuntimeModeOnly) {
  TestForm form(session);
  form.SetIsRuntime(true);
  form.SetRuntimeAppID(u"com.example.demo");
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  // The second URI carries quotes that could split the command line. The child must get it as one
  // quoted argument with each inner quote escaped by a backslash.
  Page().RequestNewWindow(u"file:///other.html");
  Page().RequestNewWindow(u"file:///a\" --evil \"b");
  EXPECT_TRUE(form.started.empty()) << "started after the event, not inside it";
  form.Browser().Settle();
  ASSERT_EQ(form.started.size(), 2u);
  // Each child is the app's executable, given the app ID and the URI as two quoted arguments.
  EXPECT_EQ(form.started[0].first, u"C:\\Apps\\Demo.exe");
  EXPECT_EQ(form.started[0].second, u"\"com.example.demo\" \"file:///other.html\"");
  EXPECT_EQ(form.started[1].second, u"\"com.example.demo\" \"file:///a\\\" --evil \\\"b\"");
  EXPECT_NE(Transcript().back().find("\"handled\":true"), std::string::npos);

  // Outside runtime mode no process starts and the event is left unhandled, which leaves the
  // window to the browser's default.
  form.SetIsRuntime(false);
  Page().RequestNewWindow(u"file:///third.html");
  form.Browser().Settle();
  EXPECT_EQ(form.started.size(), 2u);
  EXPECT_NE(Transcript().back().find("\"handled\":false"), std::string::npos);
}

TEST_F(BrowserFormTest, PermissionsAllowedProgressHiddenClicksInDesignMode) {
  TestForm form(session);
  Start(form);
  // IsRuntime is never set, so this runs in design mode. A file page's geolocation request gets
  // state 1, and state 0 means the browser's default applies.
  Page().RequestPermission(COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, u"file:///");
  EXPECT_NE(Transcript().back().find("\"state\":1"), std::string::npos);
  // Only the application's own pages: another page gets the browser's default.
  Page().RequestPermission(COREWEBVIEW2_PERMISSION_KIND_CAMERA, u"https://evil.example/");
  EXPECT_NE(Transcript().back().find("\"state\":0"), std::string::npos);
  Page().RequestPermission(COREWEBVIEW2_PERMISSION_KIND_CAMERA, u"https://app.localhost/");
  EXPECT_NE(Transcript().back().find("\"state\":0"), std::string::npos);
  form.SetAppOrigins(TAppOrigins(true, u""));
  Page().RequestPermission(COREWEBVIEW2_PERMISSION_KIND_CAMERA, u"https://app.localhost/");
  EXPECT_NE(Transcript().back().find("\"state\":1"), std::string::npos);
  // A failed navigation hides the progress indicator once.
  Page().Navigate(u"http://unreachable/", false);
  EXPECT_EQ(form.progressHidden, 1);

  // Only the exact lower-case click string moves focus. The upper-case variant and a JSON message
  // do not, and in runtime mode even the exact string is ignored.
  Page().PostMessageString(u"vtl-webbrowser-clicked");
  Page().PostMessageString(u"VTL-WEBBROWSER-CLICKED");
  Page().PostMessageJson(u"{\"a\":1}");
  EXPECT_EQ(form.focusMoved, 1);
  form.SetIsRuntime(true);
  Page().PostMessageString(u"vtl-webbrowser-clicked");
  EXPECT_EQ(form.focusMoved, 1);
}

// Only the application's own page can agree to close the window; any other
// page, or an error page, never could (no bridge answers it).
TEST_F(BrowserFormTest, OnlyTheAppsOwnPageIsAskedBeforeClosing) {
  TestForm form(session);
  EXPECT_FALSE(form.PageCanAgreeToClose()) << "no browser yet";
  Start(form);
  struct Step {
    const char16_t* uri;
    bool success;
    bool canAgree;
  };
  // Each step navigates, settles and checks. File pages that loaded can agree; a remote page or a
  // failed load cannot. Going back to index.html restores the answer, so it follows the latest
  // navigation.
  const Step steps[] = {
      {u"file:///index.html", true, true}, {u"https://remote.example/page.html", true, false},
      {u"file:///about.html", true, true}, {u"file:///missing.html", false, false},
      {u"file:///index.html", true, true},
  };
  for (const Step& step : steps) {
    Page().Navigate(step.uri, step.success);
    form.Browser().Settle();
    EXPECT_EQ(form.PageCanAgreeToClose(), step.canAgree) << vantrel::Utf16ToUtf8(step.uri);
  }
}

// As WebView2 recommends: a browser that exited is made anew and shows the
// app again, a page whose process exited is loaded again, an unresponsive
// page is waited for; a browser that keeps failing is given up.
TEST_F(BrowserFormTest, FailedProcessesRecoverWithinABudget) {
  TestForm form(session);
  std::vector<ustring> failures;
  form.SetOnBrowserFailed([&](const ustring& text) { failures.push_back(text); });
  form.SetStartPageURL(u"file:///index.html");
  Start(form);
  // Count returns how many recorded lines equal the given line exactly.
  const auto Count = [&](const std::string& what) {
    const auto t = Transcript();
    return std::count_if(t.begin(), t.end(), [&](const std::string& line) { return line == what; });
  };
  const std::string environment = "{\"call\":\"CreateCoreWebView2Environment\"}";
  const std::string navigate = "{\"call\":\"Navigate\",\"uri\":\"file:///index.html\"}";

  // An unresponsive renderer and an exited frame renderer cause no reload, and the browser keeps
  // running.
  Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
  form.Browser().Settle();
  EXPECT_EQ(Count("{\"call\":\"Reload\"}"), 0);
  EXPECT_TRUE(form.BrowserRunning()) << "not fatal";

  // An exited render process leads to one reload, run only on Settle.
  Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(Count("{\"call\":\"Reload\"}"), 0) << "not inside the event";
  form.Browser().Settle();
  EXPECT_EQ(Count("{\"call\":\"Reload\"}"), 1);

  // Three browser exits 10 s apart each create a new environment and navigate to the start page
  // again. The counts include the first creation, hence 1 + time.
  for (int time = 1; time <= 3; ++time) {
    form.now += std::chrono::seconds(10);
    Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    form.Browser().Settle();
    EXPECT_EQ(Count(environment), 1 + time) << "a new browser each time";
    EXPECT_EQ(Count(navigate), 1 + time) << "showing the app again";
    EXPECT_TRUE(form.BrowserRunning());
  }
  EXPECT_TRUE(failures.empty());
  // A fourth time within the minute: the failure stands.
  form.now += std::chrono::seconds(10);
  Page().FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  form.Browser().Settle();
  EXPECT_EQ(Count(environment), 4);
  EXPECT_EQ(failures, std::vector<ustring>{u"The web browser stopped working (process failure kind 0)."});
  EXPECT_FALSE(form.BrowserRunning());
  EXPECT_EQ(session->Violations(), 0);
}

// A budget of 2 per minute: spends at 0 s and 30 s pass, and 59 s fails with both still inside the
// window. 61 s passes because the spend at 0 s is over a minute old, which also shows the refused
// spend at 59 s was not counted. 62 s fails with 30 s and 61 s inside.
TEST(RecoveryBudget, CountsOnlyWithinItsWindow) {
  using namespace std::chrono;
  TRecoveryBudget budget(2, minutes(1));
  const TRecoveryBudget::Clock::time_point start{};
  EXPECT_TRUE(budget.Spend(start));
  EXPECT_TRUE(budget.Spend(start + seconds(30)));
  EXPECT_FALSE(budget.Spend(start + seconds(59)));
  EXPECT_TRUE(budget.Spend(start + seconds(61))) << "the first has left the window";
  EXPECT_FALSE(budget.Spend(start + seconds(62)));
}

}  // namespace
}  // namespace vantrel
