// The host's policies against an in-process engine: what it asks of any
// engine when it starts, what it answers for requests, which documents
// are the app's, new windows, permissions, messages and recovery.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "runtime/startup_values.h"
#include "shared/hosting/browser_form_core.h"
#include "shared/package/package_password.h"
#include "tests/unit/test_engine.h"
#include "tests/unit/test_support.h"

namespace vantrel {
namespace {

class HostForm : public TBrowserFormCore {
 public:
  HostForm() : TBrowserFormCore(std::make_unique<test::TestEngine>()) {}
  ~HostForm() override { DestroyBrowser(); }
  test::TestEngine& Page() { return static_cast<test::TestEngine&>(Engine()); }
  // What was posted to run after the current event.
  void RunLater() {
    while (!later.empty()) {
      auto work = std::move(later.front());
      later.pop_front();
      work();
    }
  }
  void FocusParent() override {}

  std::vector<std::pair<ustring, bool>> started;
  std::deque<std::function<void()>> later;
  TRecoveryBudget::Clock::time_point now{};

 protected:
  void HideProgressBar() override {}
  void FocusParentOfParent() override {}
  ustring OwnExecutablePath() const override { return u"C:\\Apps\\Demo.exe"; }
  void StartProcess(const ustring&, const std::vector<ustring>& args, bool user) override {
    started.emplace_back(NewWindowParameters(args), user);
  }
  size_t RunningChildInstances() const override { return 0; }
  ustring ExternalScriptText() const override { return u"window.vtl = {};"; }
  void PostToUiThread(std::function<void()> work) override { later.push_back(std::move(work)); }
  TRecoveryBudget::Clock::time_point Now() const override { return now; }
};

class HostEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stream = std::make_shared<TMemoryStream>();
    const auto bytes = test::MakePackage({{"app/index.html", "<h1>app</h1>"}}, kPackagePassword, true);
    stream->Write(bytes.data(), bytes.size());
    zip_.SetPassword(kPackagePassword);
    zip_.Open(stream);
    test::WriteText(dir_.File("export.html"), "<h1>written by the app</h1>");
    form.SetExeZip(&zip_);
    form.SetAppDirName(u"app");
    form.SetAppDirPath(Utf8ToUtf16(dir_.Path() + "/"));
    form.SetIsRuntime(true);
    form.SetWithExternal(true);
    form.SetRuntimeAppID(u"com.example.demo");
    form.SetHandleRequests(true);
    form.SetSecureOrigin(true);
    form.SetStartPageURL(u"https://app.localhost/index.html");
    TAppOrigins origins(true, u"");
    origins.SetAppDocumentRule(
        [this](ustring_view url) { return IsAppDocumentAddress(ustring(url), form.ResourceInputs()); });
    form.SetAppOrigins(origins);
  }

  test::TempDir dir_;
  TZipArchive zip_;
  HostForm form;
};

TEST_F(HostEngineTest, AReadyEngineGetsSettingsTheRequestsThenTheScriptsAndOnlyThenTheStartPage) {
  form.SetAllowDebug(true);
  form.Page().Create();
  // The page-side script is composed as the host form composes it (tested
  // with the form); here the order matters.
  EXPECT_EQ(form.Page().calls, (std::vector<std::string>{"settings devTools=1 menus=0", "offer all requests",
                                                         "script " + Utf16ToUtf8(form.ComposePageScripts()),
                                                         "navigate https://app.localhost/index.html"}));
}

TEST_F(HostEngineTest, AnEngineThatCannotStartIsReportedAndAskedNothing) {
  std::vector<ustring> failures;
  form.SetOnBrowserFailed([&](const ustring& text) { failures.push_back(text); });
  form.Page().Create(false);
  EXPECT_TRUE(form.Page().calls.empty());
  EXPECT_EQ(failures, (std::vector<ustring>{u"The web browser could not be started (error 0x80004005)."}));
}

// The program's own addresses first, then the app's files with their
// ranges; anything else is left to the engine.
TEST_F(HostEngineTest, RequestsAreAnsweredByTheServicesThenTheApp) {
  std::vector<ustring> seenOrigins;
  form.SetServiceHandler([&](const TServiceRequest& request) -> std::optional<TResourceAnswer> {
    seenOrigins.push_back(request.Origin);
    if (request.Uri.rfind(u"https://vtl.localhost/", 0) != 0) return std::nullopt;
    TResourceAnswer answer;
    answer.StatusCode = 204;
    return answer;
  });
  auto& page = form.Page();
  EXPECT_EQ(page.Request(u"https://vtl.localhost/file/x", u"POST", {{u"Origin", u"https://app.localhost"}})->StatusCode,
            204);
  const auto index = page.Request(u"https://app.localhost/index.html", u"GET", {{u"Range", u"bytes=4-6"}});
  ASSERT_TRUE(index);
  EXPECT_EQ(index->StatusCode, 206);
  EXPECT_EQ(ReadAll(*index->Body), "app");
  EXPECT_EQ(page.Request(u"https://app.localhost/sub/..%2f..%2fx")->StatusCode, 400);
  EXPECT_FALSE(page.Request(u"https://example.com/"));
  EXPECT_EQ(seenOrigins.front(), u"https://app.localhost");
  form.SetHandleRequests(false);
  EXPECT_FALSE(page.Request(u"https://app.localhost/index.html"));
}

// A document is the app's by the address it loaded from: a packaged page
// is; a file the app wrote and shows, or the engine's error page, is not,
// and cannot agree to close the window.
TEST_F(HostEngineTest, OnlyPackagedDocumentsAreTheAppsAndCanAgreeToClose) {
  form.Page().Create();
  const struct {
    const char16_t* url;
    bool errorPage, apps;
  } loads[] = {
      {u"https://app.localhost/index.html", false, true},       {u"https://app.localhost/export.html", false, false},
      {u"https://app.localhost/index.html", true, false},       {u"https://remote.example/", false, false},
      {u"https://app.localhost/index.html?x=1#y", false, true},
  };
  for (const auto& load : loads) {
    form.Page().Load(load.url, load.errorPage);
    EXPECT_EQ(form.ShowsAppDocument() && !form.ShowsErrorPage(), load.apps) << Utf16ToUtf8(load.url);
    EXPECT_EQ(form.PageCanAgreeToClose(), load.apps) << Utf16ToUtf8(load.url);
  }
}

// A close attempt asks the app's page, which agrees through the bridge;
// a page that could never agree lets the window close at once.
TEST_F(HostEngineTest, TheAppsPageIsAskedBeforeTheWindowClosesOthersAreNot) {
  auto& page = form.Page();
  page.Create();
  page.Load(u"https://app.localhost/index.html");
  page.calls.clear();
  EXPECT_FALSE(form.CloseQuery());
  EXPECT_EQ(page.calls, std::vector<std::string>{"execute vtl.events.onCloseQuery();"});
  form.AgreeToClose();
  EXPECT_TRUE(form.CloseQuery());
  HostForm other;
  other.Page().Create();
  other.Page().Load(u"https://remote.example/");
  other.Page().calls.clear();
  EXPECT_TRUE(other.CloseQuery());
  EXPECT_TRUE(other.Page().calls.empty());
}

TEST_F(HostEngineTest, NewWindowsPermissionsAndMessagesFollowTheAppsPages) {
  auto& page = form.Page();
  page.Create();
  std::vector<std::string> messages;
  form.SetOnWebMessage(
      [&](TPageMessage message) { messages.push_back(Utf16ToUtf8(message.source) + " " + message.json); });
  page.Load(u"https://app.localhost/index.html");
  EXPECT_TRUE(page.events.newWindowRequested(u"https://app.localhost/other.html", true));
  EXPECT_TRUE(page.events.permissionRequested(u"https://app.localhost/index.html"));
  page.events.messageReceived({u"https://app.localhost/index.html", u"", "{\"id\":1}", {}});
  page.Load(u"https://remote.example/");
  EXPECT_TRUE(page.events.newWindowRequested(u"https://remote.example/popup", true)) << "taken, but opens nothing";
  EXPECT_FALSE(page.events.permissionRequested(u"https://remote.example/"));
  form.RunLater();
  EXPECT_EQ(
      form.started,
      (std::vector<std::pair<ustring, bool>>{{u"\"com.example.demo\" \"https://app.localhost/other.html\"", true}}));
  EXPECT_EQ(messages, (std::vector<std::string>{"https://app.localhost/index.html {\"id\":1}"}));
  form.SetIsRuntime(false);
  EXPECT_FALSE(page.events.newWindowRequested(u"https://app.localhost/x.html", true)) << "left to the engine";
}

// A browser that is gone is made anew, a page that is gone is loaded again,
// a hanging page is waited for; three recoveries a minute, then the
// failure stands.
TEST_F(HostEngineTest, FailedProcessesRecoverAfterTheEventWithinABudget) {
  std::vector<ustring> failures;
  form.SetOnBrowserFailed([&](const ustring& text) { failures.push_back(text); });
  auto& page = form.Page();
  page.Create();
  page.calls.clear();
  const struct {
    TProcessFailure failure;
    const char* recovery;  // nullptr: none
  } cases[] = {{TProcessFailure::BrowserGone, "recreate"},
               {TProcessFailure::PageGone, "reload"},
               {TProcessFailure::PageUnresponsive, nullptr},
               {TProcessFailure::Other, nullptr}};
  for (const auto& c : cases) {
    page.calls.clear();
    page.events.processFailed(c.failure, 7);
    EXPECT_TRUE(page.calls.empty()) << "never inside the event";
    form.RunLater();
    EXPECT_EQ(page.calls, c.recovery ? std::vector<std::string>{c.recovery} : std::vector<std::string>{});
  }
  page.events.processFailed(TProcessFailure::BrowserGone, 7);
  page.events.processFailed(TProcessFailure::BrowserGone, 7);
  EXPECT_TRUE(failures.empty());
  page.events.processFailed(TProcessFailure::BrowserGone, 7);
  EXPECT_EQ(failures, (std::vector<ustring>{u"The web browser stopped working (process failure kind 7)."}));
}

}  // namespace
}  // namespace vantrel
