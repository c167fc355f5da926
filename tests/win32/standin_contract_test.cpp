// The WebView2 stand-in keeps WebView2's threading contract as Microsoft
// documents it: an environment is asked for on a single-threaded apartment
// only (CO_E_NOTINITIALIZED without COM, RPC_E_CHANGED_MODE on a
// multithreaded one), its completion comes through the asking thread's
// messages and never inside the call, and its objects refuse calls from any
// other thread (RPC_E_WRONG_THREAD). Each breach is counted as a violation.
// Usage: standin_contract_test.exe <path of the stand-in's WebView2LoaderWin64.dll>
#include <windows.h>
#include <objbase.h>

#include <string>
#include <thread>

#include "platform/com_object.h"
#include "platform/webview2/webview2.h"
#include "tests/win32/check.h"

using namespace vantrel;

namespace {

using CreateFn = HRESULT(STDAPICALLTYPE*)(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using CountFn = int(STDAPICALLTYPE*)();

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Pumps this thread's messages until `done` or a few seconds passed.
template <typename Done>
void PumpUntil(Done done) {
  const DWORD deadline = GetTickCount() + 5000;
  MSG message;
  while (!done() && static_cast<LONG>(GetTickCount() - deadline) < 0) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wintest::Checker check{"stand-in contract"};
  if (argc < 2) return 2;
  HMODULE loader = LoadLibraryW(argv[1]);
  const auto create =
      reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2Environment")));
  const auto violations =
      reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(loader, "StandInViolations")));
  if (!create || !violations) return 2;

  int completions = 0;
  const auto handler = [&completions](ComPtr<ICoreWebView2Environment>* keep, DWORD* thread) {
    return MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&completions, keep, thread](HRESULT, ICoreWebView2Environment* environment) {
          ++completions;
          if (keep) *keep = ComPtr<ICoreWebView2Environment>::Share(environment);
          if (thread) *thread = GetCurrentThreadId();
          return S_OK;
        });
  };

  // A thread without COM, and a multithreaded apartment, are refused.
  HRESULT withoutCom = S_OK, onMta = S_OK;
  std::thread([&] { withoutCom = create(handler(nullptr, nullptr).Get()); }).join();
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    onMta = create(handler(nullptr, nullptr).Get());
    CoUninitialize();
  }).join();
  check.Check(withoutCom == static_cast<HRESULT>(0x800401F0),
              "no COM on the calling thread: CO_E_NOTINITIALIZED (" + Hex(withoutCom) + ")");
  check.Check(onMta == static_cast<HRESULT>(0x80010106),
              "a multithreaded apartment: RPC_E_CHANGED_MODE (" + Hex(onMta) + ")");
  check.Check(violations() == 2, "both recorded as violations");

  // A single-threaded apartment: accepted, completed later through this
  // thread's messages, on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<ICoreWebView2Environment> environment;
  DWORD completedOn = 0;
  const HRESULT accepted = create(handler(&environment, &completedOn).Get());
  check.Check(accepted == S_OK, "a single-threaded apartment is served (" + Hex(accepted) + ")");
  check.Check(completions == 0, "the completion does not come inside the call");
  PumpUntil([&] { return environment; });
  check.Check(environment && completions == 1, "the completion came through the message queue");
  check.Check(completedOn == GetCurrentThreadId(), "on the thread that asked");

  // The environment used from another thread: refused.
  HRESULT fromOther = S_OK;
  if (environment) {
    std::thread([&] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      fromOther = environment->CreateCoreWebView2Controller(nullptr, nullptr);
      CoUninitialize();
    }).join();
  }
  check.Check(fromOther == static_cast<HRESULT>(0x8001010E),
              "a call from another thread: RPC_E_WRONG_THREAD (" + Hex(fromOther) + ")");
  check.Check(violations() == 3, "recorded as a violation");
  environment.Reset();

  // Environments naming one user data folder share one browser: another
  // with other options is refused while it runs, the same options are served.
  const auto createFor = [&](const wchar_t* arguments) {
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", arguments);
    HRESULT completedWith = E_PENDING;
    const HRESULT called =
        create(MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&completedWith](
                                                                                           HRESULT result,
                                                                                           ICoreWebView2Environment*) {
                 completedWith = result;
                 return S_OK;
               }).Get());
    if (FAILED(called)) return called;
    PumpUntil([&] { return completedWith != E_PENDING; });
    return completedWith;
  };
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", (std::wstring(folder) + L"standin-shared-options").c_str());
  const HRESULT first = createFor(L"--lang=de");
  const HRESULT other = createFor(L"--lang=fr");
  const HRESULT same = createFor(L"--lang=de");
  check.Check(first == S_OK, "the first environment of a folder is served (" + Hex(first) + ")");
  check.Check(other == static_cast<HRESULT>(0x8007139F),
              "other options for the same folder: ERROR_INVALID_STATE (" + Hex(other) + ")");
  check.Check(same == S_OK, "the same options again are served (" + Hex(same) + ")");
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", (std::wstring(folder) + L"standin-other-folder").c_str());
  const HRESULT otherFolder = createFor(L"--lang=fr");
  check.Check(otherFolder == S_OK, "another folder has its own options (" + Hex(otherFolder) + ")");
  CoUninitialize();
  return check.Finish();
}
