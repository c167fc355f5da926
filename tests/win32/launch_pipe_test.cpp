// Another program at an application's launch channel, for the tests of who
// may serve it and how long a client may hold it.
//   launch_pipe_test squat APPID LOG   serves the application's pipe name
//                                      first; appends what it receives to LOG
//   launch_pipe_test stall APPID       connects as a client and never writes
// Each prints "ready" once in place, then runs until it is ended.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "runtime/win32/launch_channel.h"

using namespace vantrel;
using win32::W;

namespace {

void Ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

int Squat(const ustring& appId, const ustring& log) {
  win32::UniqueHandle pipe(CreateNamedPipeW(W(LaunchPipeName(appId)), PIPE_ACCESS_INBOUND,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 1 << 20, 0,
                                            nullptr));
  if (!pipe) {
    std::printf("cannot make the pipe: %lu\n", GetLastError());
    return 1;
  }
  Ready();
  std::vector<char> buffer(1 << 20);
  for (;;) {
    if (!ConnectNamedPipe(pipe.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    DWORD got = 0;
    if (ReadFile(pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
      win32::UniqueHandle out(
          CreateFileW(W(log), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      WriteFile(out.Get(), buffer.data(), got, &written, nullptr);
    }
    DisconnectNamedPipe(pipe.Get());
  }
}

int Stall(const ustring& appId) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    win32::UniqueHandle pipe(
        CreateFileW(W(LaunchPipeName(appId)), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pipe) {
      Ready();
      Sleep(INFINITE);
    }
    WaitNamedPipeW(W(LaunchPipeName(appId)), 100);
  }
  std::printf("no pipe to connect to\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"squat" && argc == 4) return Squat(win32::FromW(argv[2]), win32::FromW(argv[3]));
  if (mode == L"stall" && argc == 3) return Stall(win32::FromW(argv[2]));
  std::printf("usage: launch_pipe_test squat APPID LOG | stall APPID\n");
  return 2;
}
