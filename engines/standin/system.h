#pragma once
// What the stand-in needs of the system (system_win32.cpp, system_posix.cpp).
#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace vantrel::standin {

class HomeThread;
class Scheduler;

// The calling thread's scheduler for `home`.
std::unique_ptr<Scheduler> MakeScheduler(HomeThread& home);
// S_OK when the calling thread is a single-threaded apartment, else the
// code WebView2 answers (CO_E_NOTINITIALIZED, RPC_E_CHANGED_MODE).
HRESULT CallerApartment();
// Runs `work` on a new thread, then `then` there; natively the caller waits.
void RunOnNewThread(std::function<void()> work, std::function<void()> then);
// Appends one line to a file shared with other processes.
void AppendLine(const std::string& path, const std::string& line);
// Scenario steps that act on the host's window as the person or the system
// would ("move-window DX DY", "dpi-changed DPI"); false for other verbs.
bool PlayHostWindowStep(const std::string& verb, const std::string& argument, HWND controlParent);

}  // namespace vantrel::standin
