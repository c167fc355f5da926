/*
 * Makes the first options claimed for a user data folder binding on every later claim for that
 * folder in the same session. A name derived from the folder path picks a named mutex, which makes
 * claims take turns, and a named page-file-backed section, which holds the options text. The
 * caller gets the section handle to keep, so the stored options last while any process still holds
 * one.
 */
#include "engines/standin/loader/shared_browser_options.h"

#include <windows.h>

#include <cstring>
#include <cwctype>

#include "platform/win32/unique_handle.h"

namespace vantrel::standin {

namespace {
constexpr DWORD kSectionSize = 16384;

// One name per folder, letter case ignored as Windows does.
std::wstring SectionName(const std::wstring& folder) {
  // The hash takes each character in lowercase, with forward slashes turned into backslashes, so
  // C:/Data and c:\DATA give one name.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (wchar_t c : folder) {
    if (c == L'/') c = L'\\';
    hash = (hash ^ static_cast<uint16_t>(std::towlower(c))) * 0x100000001b3ull;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\VantrelStandIn.BrowserOptions.%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// Unmaps the view on every return path of Claim. The section handle is owned separately and can
// outlive the view.
struct MappedView {
  void* view;
  ~MappedView() {
    if (view) UnmapViewOfFile(view);
  }
};
}  // namespace

HRESULT SharedBrowserOptions::Claim(const std::wstring& userDataFolder, const std::string& options,
                                    std::shared_ptr<void>& held) {
  const std::wstring name = SectionName(userDataFolder);
  // One process at a time reads or writes a folder's options.
  win32::UniqueHandle lock(CreateMutexW(nullptr, FALSE, (name + L".Lock").c_str()));
  if (!lock) return HRESULT_FROM_WIN32(GetLastError());
  // Waits at most 10 seconds for another process's claim to finish; Release below calls
  // ReleaseMutex when Claim returns.
  WaitForSingleObject(lock.Get(), 10000);
  struct Release {
    HANDLE mutex;
    ~Release() { ReleaseMutex(mutex); }
  } release{lock.Get()};

  win32::UniqueHandle section(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, name.c_str()));
  // Read straight after the create call, before another call can change the last error;
  // ERROR_ALREADY_EXISTS means an earlier claim's section is still held open.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!section) return HRESULT_FROM_WIN32(GetLastError());
  MappedView mapped{MapViewOfFile(section.Get(), FILE_MAP_ALL_ACCESS, 0, 0, kSectionSize)};
  if (!mapped.view) return HRESULT_FROM_WIN32(GetLastError());
  char* text = static_cast<char*>(mapped.view);
  // A newly made section starts zero-filled, so only an existing one is read, and strnlen keeps
  // the read within the section.
  const std::string stored = existed ? std::string(text, strnlen(text, kSectionSize)) : std::string();
  // Empty stored text counts as unclaimed and is overwritten; equal text is accepted without being
  // written again.
  if (existed && !stored.empty() && stored != options) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (!existed || stored.empty()) {
    // Options longer than kSectionSize - 1 bytes are cut so the terminating zero always fits.
    const size_t length = std::min<size_t>(options.size(), kSectionSize - 1);
    std::memcpy(text, options.data(), length);
    text[length] = '\0';
  }
  // Held while the process runs: the browser it started runs that long.
  held = std::shared_ptr<void>(section.Release(), [](void* handle) { CloseHandle(handle); });
  return S_OK;
}

}  // namespace vantrel::standin
