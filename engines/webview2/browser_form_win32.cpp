/*
 * Hosts the browser control in a borderless child window with a marquee progress bar along its
 * bottom edge, and starts and tracks the child instances opened for new windows. The constructor
 * hands the browser, inside its engine, to the core, makes the form window and the bar, then sets
 * the browser's parent, which begins its creation. Layout runs on every WM_SIZE and whenever the
 * bar is hidden, and gives the browser all of the client area except the bar's strip while the bar
 * shows. Child processes sit in FChildren with their proofs until they end or the form is
 * destroyed.
 */
#include "engines/webview2/browser_form_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "engines/webview2/webview2_engine.h"
#include "shared/pe/program_image_win32.h"
#include "platform/win32/sys_utils_win32.h"
#include "shared/base/text_file.h"

namespace vantrel {

namespace {
constexpr wchar_t kClassName[] = L"TBrowserForm";
constexpr int kProgressBarHeight = 4;
constexpr UINT kMarqueeIntervalMs = 30;

void RegisterFormClass(HINSTANCE instance) {
  win32::RegisterFormClass(instance, {kClassName, win32::FormWindowProc<TBrowserForm>, 0, IDC_ARROW,
                                      reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)});
}

// The browser control inside its engine, made before the form so the core
// can own it.
std::unique_ptr<IBrowserEngine> NewEngine(TEdgeBrowser*& raw) {
  auto browser = std::make_unique<TEdgeBrowser>();
  raw = browser.get();
  return std::make_unique<TWebView2Engine>(std::move(browser));
}
}  // namespace

// Looks up the named resource in the program's own image for US English; a missing resource, a
// failed lock or a size of zero gives empty text.
ustring LoadExternalScriptResource() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceExW(module, MAKEINTRESOURCEW(10), L"VTL_EXTERNAL_JAVASCRIPT",
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(module, resource);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, resource);
  if (!bytes || size == 0) return {};
  // Bytes that begin with the UTF-8 byte-order mark go to DecodeTextWithBom; any others are read
  // as UTF-8 with no mark.
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return DecodeTextWithBom(bytes, size);
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

TBrowserForm::TBrowserForm(HWND parent) : TBrowserFormCore(NewEngine(FBrowser)) {
  // The progress-bar class is registered once per process, on the first form made.
  static const bool commonControls = [] {
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)commonControls;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterFormClass(instance);
  RECT area = {0, 0, 0, 0};
  if (parent) GetClientRect(parent, &area);
  // `this` goes along as creation data; the bar below is made as a child of FHandle, and the form
  // starts at the size of the parent's client area, or 0×0 with no parent.
  CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, area.right,
                  area.bottom, parent, nullptr, instance, this);
  FProgressBar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 0, 0, 0, 0, FHandle,
                                 nullptr, instance, nullptr);
  SendMessageW(FProgressBar, PBM_SETMARQUEE, TRUE, kMarqueeIntervalMs);

  // FolderOfPath keeps the trailing separator: "C:\App\main.exe" gives "C:\App\".
  SetAppDirPath(FolderOfPath(win32::ModuleFileName()));
  FBrowser->SetParent(FHandle);  // starts the browser's creation
  // Runs after SetParent so the new browser gets its bounds at once.
  Layout();
}

TBrowserForm::~TBrowserForm() {
  // The browser is torn down first, while the window that holds it still exists.
  DestroyBrowser();
  win32::DestroyFormWindow(FHandle);
  // Windows a page opened on its own end with this one; those the user
  // asked for live on.
  for (const ChildInstance& child : FChildren) {
    if (!child.userInitiated) TerminateProcess(child.process.Get(), 0);
  }
}

ustring TBrowserForm::FolderOfPath(const ustring& exePath) {
  const size_t cut = exePath.find_last_of(u"\\/:");
  // A colon also counts, so "C:main.exe" gives "C:"; a path with no separator at all gives empty
  // text.
  return cut == ustring::npos ? ustring() : exePath.substr(0, cut + 1);
}

void TBrowserForm::SetBounds(int left, int top, int width, int height) {
  if (FHandle) MoveWindow(FHandle, left, top, width, height, TRUE);
}

bool TBrowserForm::ProgressBarVisible() const { return FProgressBar && IsWindowVisible(FProgressBar); }

void TBrowserForm::Layout() {
  if (!FHandle) return;
  RECT area;
  GetClientRect(FHandle, &area);
  const int barHeight = ProgressBarVisible() ? kProgressBarHeight : 0;
  // The bar is always placed along the bottom, even while hidden; only the browser's height
  // depends on whether it shows. With an 800×600 client area and the bar visible, the bar takes
  // y=596 to 600 and the browser gets 800×596.
  if (FProgressBar) MoveWindow(FProgressBar, 0, area.bottom - kProgressBarHeight, area.right, kProgressBarHeight, TRUE);
  FBrowser->SetBounds(0, 0, area.right, area.bottom - barHeight);
}

void TBrowserForm::HideProgressBar() {
  if (FProgressBar) ShowWindow(FProgressBar, SW_HIDE);
  // Lays out again so the browser grows into the strip the bar gave up.
  Layout();
}

void TBrowserForm::FocusParent() {
  if (HWND parent = FHandle ? GetParent(FHandle) : nullptr) ::SetFocus(parent);
}

void TBrowserForm::FocusParentOfParent() {
  HWND parent = FHandle ? GetParent(FHandle) : nullptr;
  HWND grandParent = parent ? GetParent(parent) : nullptr;
  if (grandParent) ::SetFocus(grandParent);
}

ustring TBrowserForm::OwnExecutablePath() const { return win32::ModuleFileName(); }

namespace {
// A zero wait times out only while the process runs; an ended process or a failed wait, as on a
// null handle, counts as ended.
bool StillRuns(const HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
}  // namespace

void TBrowserForm::StartProcess(const ustring& exePath, const std::vector<ustring>& args, bool userInitiated) {
  // Children that ended need neither their handle nor their proof any more.
  FChildren.erase(std::remove_if(FChildren.begin(), FChildren.end(),
                                 [](const ChildInstance& child) { return !StillRuns(child.process.Get()); }),
                  FChildren.end());
  auto proof = std::make_unique<win32::ChildInstanceProof>();
  win32::UniqueHandle process = win32::StartChildInstance(exePath, NewWindowParameters(args), *proof);
  // The proof is kept with the handle for as long as the child runs.
  FChildren.push_back(ChildInstance{std::move(process), std::move(proof), userInitiated});
}

size_t TBrowserForm::RunningChildInstances() const {
  // Counts without pruning, so ended children stay in the list until the next StartProcess.
  return static_cast<size_t>(std::count_if(FChildren.begin(), FChildren.end(),
                                           [](const ChildInstance& child) { return StillRuns(child.process.Get()); }));
}

ustring TBrowserForm::ExternalScriptText() const { return LoadExternalScriptResource(); }

LRESULT TBrowserForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken before WM_NCDESTROY clears FHandle, so DefWindowProcW still gets the real window.
  const HWND window = FHandle;
  if (message == WM_SIZE) Layout();
  // After the last message the handle is gone, and SetBounds and Layout then do nothing.
  if (message == WM_NCDESTROY) FHandle = nullptr;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vantrel
