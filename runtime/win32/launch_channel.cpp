#include "runtime/win32/launch_channel.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "platform/swallowed_errors.h"
#include "platform/win32/win_text.h"
#include "shared/base/errors.h"
#include "shared/pe/program_image_win32.h"

namespace vantrel {

namespace {
using win32::W;

// The user's security identifier as text ("S-1-5-21-..."); empty when unknown.
ustring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const win32::UniqueHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  ustring sid = win32::FromW(text);
  LocalFree(text);
  return sid;
}

// Whether the process serving the pipe runs this very program file.
bool ServedByThisProgram(HANDLE pipe) {
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe, &serverId)) return false;
  const win32::UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
  if (!server) return false;
  std::vector<wchar_t> image(32768);
  DWORD length = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(server.Get(), 0, image.data(), &length)) return false;
  const ustring own = win32::ModuleFileName();
  return CompareStringOrdinal(image.data(), static_cast<int>(length), W(own), static_cast<int>(own.size()), TRUE) ==
         CSTR_EQUAL;
}
}  // namespace

// One pipe per application and user: another user's instance is another pipe.
ustring LaunchPipeName(const ustring& appId) {
  return u"\\\\.\\pipe\\Vantrel." + appId + u"." + CurrentUserSid() + u".launch";
}

TLaunchListener::TLaunchListener(const ustring& appId, std::function<void(const TLaunch&)> onLaunch)
    : FOnLaunch(std::move(onLaunch)), FStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  const ustring sid = CurrentUserSid();
  if (sid.empty() || !FStop) return;
  // Full access for this user alone, protected from inherited entries.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(W(u"D:P(A;;GA;;;" + sid + u")"), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // The first instance of the name: a pipe someone made before us is not ours.
  const ustring name = LaunchPipeName(appId);
  win32::UniqueHandle pipe(
      CreateNamedPipeW(W(name), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                       static_cast<DWORD>(kMaxLaunchBytes), 0, &attributes));
  LocalFree(descriptor);
  if (!pipe) {
    if (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_PIPE_BUSY)
      throw EVantrelError("Another program holds the name of this application's launch channel (" + Utf16ToUtf8(name) +
                          "). It could receive what the application is started with, so the application does not "
                          "start. Close that program, then start the application again.");
    return;  // any other failure: a convenience lost, the program runs on without it
  }
  FThread = std::thread([this, owned = std::move(pipe)]() mutable { Listen(std::move(owned)); });
}

TLaunchListener::~TLaunchListener() {
  if (FStop) SetEvent(FStop.Get());
  if (FThread.joinable()) FThread.join();
}

void TLaunchListener::Listen(win32::UniqueHandle pipe) {
  const win32::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready) return;
  // Waits for one of the two events, at most `deadline` ms; false when
  // asked to stop or past the deadline (the I/O is then cancelled and
  // waited for, so nothing writes into freed memory).
  const auto wait = [&](OVERLAPPED& overlapped, DWORD deadline) {
    const HANDLE events[] = {ready.Get(), FStop.Get()};
    if (WaitForMultipleObjects(2, events, FALSE, deadline) == WAIT_OBJECT_0) return true;
    CancelIoEx(pipe.Get(), &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(pipe.Get(), &overlapped, &ignored, TRUE);
    return false;
  };
  std::vector<char> buffer(kMaxLaunchBytes);
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ready.Get();
    ResetEvent(ready.Get());
    if (!ConnectNamedPipe(pipe.Get(), &overlapped)) {
      const DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING && !wait(overlapped, INFINITE)) return;
      if (error != ERROR_IO_PENDING && error != ERROR_PIPE_CONNECTED) return;
    }
    // One message, bounded (a larger one is refused whole), within the
    // client's deadline.
    OVERLAPPED reading{};
    reading.hEvent = ready.Get();
    ResetEvent(ready.Get());
    DWORD got = 0;
    bool whole = ReadFile(pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, &reading) != FALSE;
    if (!whole && GetLastError() == ERROR_IO_PENDING) {
      if (wait(reading, kClientDeadlineMs)) {
        whole = GetOverlappedResult(pipe.Get(), &reading, &got, FALSE) != FALSE;
      } else if (WaitForSingleObject(FStop.Get(), 0) == WAIT_OBJECT_0) {
        return;
      }
    }
    DisconnectNamedPipe(pipe.Get());
    if (!whole) continue;
    if (auto launch = DecodeLaunch(buffer.data(), got)) {
      FQueue.Post([this, launch = std::move(*launch)] {
        try {
          FOnLaunch(launch);
        } catch (const std::exception&) {
          ReportSwallowedError("handing a later launch to the page");
        }
      });
    }
  }
}

TLaunchSent SendLaunchToRunningInstance(const ustring& appId, const TLaunch& launch) {
  const auto bytes = EncodeLaunch(launch);
  if (!bytes) return TLaunchSent::NoListener;
  const ustring name = LaunchPipeName(appId);
  // The running instance serves one launch at a time, each within its
  // deadline: wait for it a little longer than one.
  const ULONGLONG until = GetTickCount64() + 2 * TLaunchListener::kClientDeadlineMs + 1000;
  do {
    win32::UniqueHandle pipe(CreateFileW(W(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pipe) {
      if (!ServedByThisProgram(pipe.Get())) return TLaunchSent::NotThisProgram;
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(bytes->size() * sizeof(char16_t));
      return WriteFile(pipe.Get(), bytes->data(), size, &written, nullptr) && written == size ? TLaunchSent::Delivered
                                                                                              : TLaunchSent::NoListener;
    }
    if (GetLastError() != ERROR_PIPE_BUSY) return TLaunchSent::NoListener;
    WaitNamedPipeW(W(name), 250);
  } while (GetTickCount64() < until);
  return TLaunchSent::NoListener;
}

}  // namespace vantrel
