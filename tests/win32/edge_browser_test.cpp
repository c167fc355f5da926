// The browser control in a real window, against the WebView2 double: it is
// created, navigates, answers a resource request and a web message, receives
// the page's events in order and closes cleanly.
// Usage: edge_browser_test.exe <path of the double's WebView2LoaderWin64.dll>
// The double plays the scenario named by VANTREL_STANDIN_SCENARIO.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/com_text.h"
#include "platform/memory_istream.h"
#include "platform/win32/win_text.h"
#include "shared/edge/edge_browser_win32.h"
#include "shared/edge/edge_loader.h"
#include "shared/edge/edge_loader_path.h"
#include "tests/win32/check.h"

using namespace vantrel;

namespace {

// Ends the message loop in wmain once the host window is destroyed, which the close-request
// handler causes, so a normal finish leaves quit code 0 and only the timer's path leaves 3.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// The window made here is the parent handed to the browser control; failures of class registration
// or creation are not checked.
HWND MakeHostWindow() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"EdgeBrowserTestHost";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Browser control test", WS_OVERLAPPEDWINDOW, 50, 50, 640,
                                480, nullptr, nullptr, windowClass.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

// Event tags are std::string, so UTF-16 texts from the control are converted to UTF-8 before they
// are appended and later compared with the expected list.
std::string Narrow(const ustring& text) { return Utf16ToUtf8(text); }

}  // namespace

// Expects the double's loader path as the only argument and returns 2 without it; the rest runs on
// this one thread.
int wmain(int argc, wchar_t** argv) {
  wintest::Checker check{"edge browser"};
  if (argc < 2) return 2;
  MaskFloatingPointExceptions();
  // The browser's callbacks are only observed through the message loop below, which runs on this
  // single-threaded apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Set before any browser object exists, so the binding made during creation loads the double's
  // loader and not another one.
  EdgeLoaderPath = win32::FromW(argv[1]);

  // Each handler appends one tag here; the order is compared with the expected list after the
  // browser is gone.
  std::vector<std::string> events;
  HWND host = MakeHostWindow();
  {
    // Scoped so the browser is destroyed before the events are compared and the double's live
    // objects are counted.
    TEdgeBrowser browser;
    browser.SetOnCreateWebViewCompleted([&](TCustomEdgeBrowser* sender, HRESULT hr) {
      events.push_back("created " + std::to_string(hr));
      sender->SetScriptEnabled(true);
      sender->AddWebResourceRequestedFilter(u"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    });
    browser.SetOnNavigationStarting(
        [&](TCustomEdgeBrowser*, TNavigationStartingEventArgs*) { events.push_back("starting"); });
    browser.SetOnNavigationCompleted([&](TCustomEdgeBrowser*, bool ok, COREWEBVIEW2_WEB_ERROR_STATUS) {
      events.push_back(ok ? "completed" : "failed");
    });
    browser.SetOnDocumentTitleChanged(
        [&](TCustomEdgeBrowser*, const ustring& title) { events.push_back("title " + Narrow(title)); });
    // Answers every filtered request with status 200 and the 14-byte body "<h1>hello</h1>" as
    // HTML; the memory stream is moved into the IStream wrapper passed to the environment.
    browser.SetOnWebResourceRequested([&](TCustomEdgeBrowser* sender, TWebResourceRequestedEventArgs* args) {
      ComPtr<ICoreWebView2WebResourceRequest> request;
      args->ArgsInterface()->get_Request(request.Put());
      LPWSTR uri = nullptr;
      request->get_Uri(&uri);
      events.push_back("request " + Narrow(TakeCoTaskString(uri)));
      TMemoryStream body;
      body.Write("<h1>hello</h1>", 14);
      ComPtr<ICoreWebView2WebResourceResponse> response;
      sender->EnvironmentInterface()->CreateWebResourceResponse(TMemoryIStream::Owning(std::move(body)).Get(), 200,
                                                                L"OK", L"Content-Type: text/html; charset=utf-8",
                                                                response.Put());
      args->ArgsInterface()->put_Response(response.Get());
    });
    // Records the page's JSON message and posts it back wrapped as {"echo": <message>}.
    browser.SetOnWebMessageReceived([&](TCustomEdgeBrowser* sender, TWebMessageReceivedEventArgs* args) {
      LPWSTR json = nullptr;
      args->ArgsInterface()->get_WebMessageAsJson(&json);
      const ustring message = TakeCoTaskString(json);
      events.push_back("message " + Narrow(message));
      sender->DefaultInterface()->PostWebMessageAsJson(ToWide(u"{\"echo\": " + message + u"}"));
    });
    // Destroying the host posts quit code 0 through HostProc, which ends the message loop.
    browser.SetOnWindowCloseRequested([&](void*) {
      events.push_back("close");
      DestroyWindow(host);
    });

    browser.Navigate(u"file:///app/index.html");  // before creation: kept for later
    // Giving the parent starts creation, so the state is Creating right after this call.
    browser.SetParent(host);
    check.Check(browser.BrowserControlState() == TCustomEdgeBrowser::TBrowserControlState::Creating,
                "creating once a parent is given");

    // A thread timer with no window calls this after 20 s and posts quit code 3, so a stalled
    // scenario ends the loop and fails the quit-code check.
    SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(3); });  // never hang
    MSG message;
    int quitCode = 0;
    // GetMessageW returns 0 on WM_QUIT, leaving that message in `message`, so its wParam below is
    // the code that was posted.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    quitCode = static_cast<int>(message.wParam);
    check.Check(quitCode == 0, "the page asked to close before the time limit");
    check.Check(browser.BrowserControlState() == TCustomEdgeBrowser::TBrowserControlState::Created, "state Created");
    // Closed while the browser is still in scope, so WebViewCreated can be checked before the
    // destructor runs.
    browser.CloseWebView();
    check.Check(!browser.WebViewCreated(), "closed");
  }

  std::string joined;
  for (const auto& e : events) joined += e + "; ";
  std::printf("events: %s\n", joined.c_str());
  const std::vector<std::string> expected = {"created 0",
                                             "starting",
                                             "request file:///app/index.html",
                                             "title Stand-in Page",
                                             "completed",
                                             "message {\"text\":\"from the page\",\"n\":1}",
                                             "title Changed by the page",
                                             "close"};
  check.Check(events == expected, "events in order");

  using LiveObjectsFn = int(STDAPICALLTYPE*)();
  // Looked up before UnbindEdgeLoader runs; if the module or its export is missing, the check
  // fails and reports -1.
  HMODULE loader = GetModuleHandleW(L"WebView2LoaderWin64.dll");
  const auto live =
      loader ? reinterpret_cast<LiveObjectsFn>(reinterpret_cast<void*>(GetProcAddress(loader, "StandInLiveObjects")))
             : nullptr;
  check.Check(live && live() == 1, "only the environment remains alive (" + std::to_string(live ? live() : -1) + ")");
  UnbindEdgeLoader();
  CoUninitialize();
  return check.Finish();
}
