/*
 * Keeps one process-wide binding of the WebView2 loader library in a mutex-guarded static
 * LoaderBinding. Each Edge wrapper binds on demand through EntryPoint and reads its pointer under
 * the lock. It makes the call after the lock is released and returns E_FAIL when there is nothing
 * to call. MaskFloatingPointExceptions stands apart and only changes the calling thread's masks.
 */
#include "shared/edge/edge_loader.h"

#include <float.h>
#include <xmmintrin.h>

#include <mutex>

#include "platform/win32/win_text.h"
#include "shared/edge/edge_loader_path.h"

namespace vantrel {

namespace {

struct LoaderBinding {
  std::mutex lock;  // the environment is asked for on worker threads
  // Non-null means bound; the entry points below may still be null where the library lacks them.
  HMODULE EdgeLoaderHandle = nullptr;
  TCreateCoreWebView2EnvironmentWithOptions createWithOptions = nullptr;
  TCreateCoreWebView2Environment create = nullptr;
  TGetCoreWebView2BrowserVersionString getVersion = nullptr;
  TCompareBrowserVersions compare = nullptr;
};

LoaderBinding& Binding() {
  // A function-local static is built once, thread-safely, on first use, so the mutex exists before
  // any lock is taken.
  static LoaderBinding binding;
  return binding;
}

template <typename T>
T Lookup(HMODULE module, const char* name) {
  // GetProcAddress gives null for a missing name, which the wrappers turn into E_FAIL.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Binds and returns the entry point chosen by `pick`, or null.
template <typename T>
T EntryPoint(T LoaderBinding::*pick) {
  if (FAILED(BindEdgeLoader())) return nullptr;
  LoaderBinding& binding = Binding();
  // BindEdgeLoader has released the lock by now, so it is taken again just to read the pointer.
  std::lock_guard<std::mutex> guard(binding.lock);
  return binding.*pick;
}

}  // namespace

HRESULT BindEdgeLoader() {
  LoaderBinding& binding = Binding();
  std::lock_guard<std::mutex> guard(binding.lock);
  if (binding.EdgeLoaderHandle) return S_OK;
  HMODULE library = LoadLibraryW(win32::W(EdgeLoaderPath));
  if (!library) return E_FAIL;
  binding.EdgeLoaderHandle = library;
  // A missing export is stored as null, and binding still succeeds.
  binding.createWithOptions =
      Lookup<TCreateCoreWebView2EnvironmentWithOptions>(library, "CreateCoreWebView2EnvironmentWithOptions");
  binding.create = Lookup<TCreateCoreWebView2Environment>(library, "CreateCoreWebView2Environment");
  binding.getVersion = Lookup<TGetCoreWebView2BrowserVersionString>(library, "GetCoreWebView2BrowserVersionString");
  binding.compare = Lookup<TCompareBrowserVersions>(library, "CompareBrowserVersions");
  return S_OK;
}

HRESULT EdgeCreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const auto entry = EntryPoint(&LoaderBinding::create);
  return entry ? entry(handler) : E_FAIL;
}

HRESULT EdgeCreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const auto entry = EntryPoint(&LoaderBinding::createWithOptions);
  return entry ? entry(browserExecutableFolder, userDataFolder, options, handler) : E_FAIL;
}

HRESULT EdgeGetCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  const auto entry = EntryPoint(&LoaderBinding::getVersion);
  return entry ? entry(browserExecutableFolder, versionInfo) : E_FAIL;
}

HRESULT EdgeCompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  const auto entry = EntryPoint(&LoaderBinding::compare);
  return entry ? entry(version1, version2, result) : E_FAIL;
}

void UnbindEdgeLoader() {
  LoaderBinding& binding = Binding();
  std::lock_guard<std::mutex> guard(binding.lock);
  // The pointers are cleared together with the handle, so no wrapper calls into the freed module.
  if (binding.EdgeLoaderHandle) FreeLibrary(binding.EdgeLoaderHandle);
  binding.EdgeLoaderHandle = nullptr;
  binding.createWithOptions = nullptr;
  binding.create = nullptr;
  binding.getVersion = nullptr;
  binding.compare = nullptr;
  EdgeLoaderPath.clear();
}

void MaskFloatingPointExceptions() {
  // 0x1F80 sets MXCSR bits 7 to 12; or-ing leaves the rounding bits as they are.
  _mm_setcsr(_mm_getcsr() | 0x1F80);  // SSE: all six exception masks
  _controlfp(_MCW_EM, _MCW_EM);       // x87 as well
}

}  // namespace vantrel
