/*
 * Shows a page in a child window that paints the latest decoded picture and turns the window's
 * mouse and key messages into helper operations, each a one-line JSON object handed to the sink.
 * Place creates the window when it is missing or its parent changes, stores the PageView pointer
 * in GWLP_USERDATA and swaps in Procedure, which passes each message to Handle. The destructor
 * clears that pointer before destroying the window, so late messages fall through to
 * DefWindowProcW. Show replaces the picture and invalidates the window so that Paint draws it;
 * DecodePicture makes such a picture from JPEG or PNG bytes beforehand.
 */
#include "engines/standin/chromium/page_view_win32.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <windowsx.h>

#include "platform/com_ptr.h"
#include "shared/base/json_quote.h"
#include "shared/base/ustring.h"

namespace vantrel::standin::chromium {

namespace {
// WebView2's accelerator keys: any key while Ctrl or Alt is held, and keys
// that type no character (function keys, arrows, Escape, ...); never Shift.
bool IsAccelerator(UINT message, WPARAM key) {
  // Shift keys are tested first, so a Shift press never counts as an accelerator, even while Ctrl
  // or Alt is held.
  if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT) return false;
  // System key messages come while Alt is held (or for F10), so they always count.
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return true;
  // A negative GetKeyState means the high bit is set, that is, the key was down when this message
  // was posted.
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return true;
  // A result of 0 means the key types no character: VK_F5 maps to 0 and counts as an accelerator,
  // while 'A' maps to a character and does not.
  return MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) == 0;
}
}  // namespace

namespace {

// One class serves every PageView window; RegisterClassOnce registers it before the first
// CreateWindowExW.
constexpr wchar_t kClassName[] = L"VantrelChromiumPage";

// DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
int Modifiers() {
  // The bits add up, so Ctrl+Shift gives 2|8 = 10.
  int bits = 0;
  if (GetKeyState(VK_MENU) < 0) bits |= 1;
  if (GetKeyState(VK_CONTROL) < 0) bits |= 2;
  if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) bits |= 4;
  if (GetKeyState(VK_SHIFT) < 0) bits |= 8;
  return bits;
}

// The DOM key and code of keys that edit or move rather than type.
struct NamedKey {
  UINT virtualKey;
  const char* key;
  const char* code;
};
// Handle looks keys up here one by one; a key that is not listed is sent with its virtual key
// only. Space's key is a literal space, but its code is "Space".
constexpr NamedKey kNamedKeys[] = {
    {VK_BACK, "Backspace", "Backspace"},
    {VK_TAB, "Tab", "Tab"},
    {VK_RETURN, "Enter", "Enter"},
    {VK_ESCAPE, "Escape", "Escape"},
    {VK_LEFT, "ArrowLeft", "ArrowLeft"},
    {VK_UP, "ArrowUp", "ArrowUp"},
    {VK_RIGHT, "ArrowRight", "ArrowRight"},
    {VK_DOWN, "ArrowDown", "ArrowDown"},
    {VK_DELETE, "Delete", "Delete"},
    {VK_HOME, "Home", "Home"},
    {VK_END, "End", "End"},
    {VK_PRIOR, "PageUp", "PageUp"},
    {VK_NEXT, "PageDown", "PageDown"},
    {VK_SPACE, " ", "Space"},
};

void RegisterClassOnce() {
  // The function-local static runs the lambda only once. If registration fails, CreateWindowExW
  // fails in Place and Place returns without a window.
  static const bool registered = [] {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    // Messages sent during creation go to DefWindowProcW; Place swaps in Procedure only after the
    // view pointer is stored.
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window below
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  static_cast<void>(registered);
}

}  // namespace

// A WIC factory is made on each call. The bytes go into a memory stream, only the first frame is
// decoded, and it is converted to 32bpp BGRA. A size of zero or above 16384 per side is refused,
// which caps pixels at 16384*16384*4 bytes.
bool DecodePicture(const std::string& bytes, Picture& picture) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Put()))))
    return false;
  // Attach takes the reference that SHCreateMemStream returns; a null stream is rejected in the
  // chain below.
  ComPtr<IStream> stream = ComPtr<IStream>::Attach(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  // The || chain stops at the first failed step, so a later step never uses a decoder, frame or
  // converter that was not made.
  if (!stream ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())) ||
      FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(factory->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return false;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  // Rows are packed at width*4 bytes: 800x600 gives a stride of 3200 and 1,920,000 bytes.
  picture.pixels.resize(size_t(width) * height * 4);
  return SUCCEEDED(
      converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size()), picture.pixels.data()));
}

// Clearing the pointer first makes Procedure send WM_DESTROY and later messages to DefWindowProcW
// instead of to this object as it is torn down.
PageView::~PageView() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// The window is remade when it is gone, was destroyed elsewhere or belongs to another parent. It
// is created at size 0, and MoveWindow then gives it the bounds. A missing parent leaves
// everything unchanged.
void PageView::Place(HWND parent, const RECT& bounds, bool visible) {
  if (!parent || !IsWindow(parent)) return;
  if (!window_ || !IsWindow(window_) || GetParent(window_) != parent) {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    RegisterClassOnce();
    window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 0, 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    // The pointer is stored before the procedure is swapped, so the first message Procedure sees
    // already finds the view.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageView::Procedure));
  }
  MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
  // SW_SHOWNA shows the window without activating it, which keeps focus with the host.
  ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void PageView::Show(Picture picture) {
  picture_ = std::move(picture);
  // FALSE skips erasing the background. Paint covers the whole client area itself.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void PageView::Focus() {
  if (window_) SetFocus(window_);
}

// Page points are taken as client pixels and truncated, so (12.7, 3.2) becomes (12, 3) before it
// is mapped to the screen. A hidden window gives false.
bool PageView::ScreenPoint(double x, double y, POINT& point) const {
  if (!window_ || !IsWindowVisible(window_)) return false;
  point = {static_cast<LONG>(x), static_cast<LONG>(y)};
  return ClientToScreen(window_, &point) != FALSE;
}

// Static entry point: it finds the view from GWLP_USERDATA, because Windows calls a plain
// function.
LRESULT CALLBACK PageView::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<PageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return view->Handle(message, wParam, lParam);
  } catch (...) {
    return 0;  // nothing escapes into the window manager
  }
}

// Position comes from lParam in client coordinates; the key-state argument is unused. A left press
// at (10,20) sends
// {"op":"mouse","type":"mousePressed","x":10,"y":20,"button":"left","clickCount":1,"modifiers":0}.
void PageView::Mouse(const char* type, LPARAM position, const char* button, int clicks, WPARAM) {
  sink_(std::string("{\"op\":\"mouse\",\"type\":\"") + type + "\",\"x\":" + std::to_string(GET_X_LPARAM(position)) +
        ",\"y\":" + std::to_string(GET_Y_LPARAM(position)) + ",\"button\":\"" + button +
        "\",\"clickCount\":" + std::to_string(clicks) + ",\"modifiers\":" + std::to_string(Modifiers()) + "}");
}

LRESULT PageView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased, so no white flash comes before Paint.
      return 1;
    case WM_GETDLGCODE:
      // Without this, a dialog-style parent would take Tab, the arrows and Enter for its own
      // navigation.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_MOUSEACTIVATE:
      // A click focuses the page, and MA_ACTIVATE lets the click itself through as well.
      SetFocus(window_);
      return MA_ACTIVATE;
    case WM_MOUSEMOVE:
      // Moves report "left" from leftDown_ while the button is held, so a drag reaches the page as
      // one.
      Mouse("mouseMoved", lParam, leftDown_ ? "left" : "none", 0, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window_);
      // Capture keeps moves and the release coming when a drag leaves the window.
      SetCapture(window_);
      leftDown_ = true;
      // A double click sends a second press with clickCount 2; the first click of the pair already
      // went as clickCount 1.
      Mouse("mousePressed", lParam, "left", message == WM_LBUTTONDBLCLK ? 2 : 1, wParam);
      return 0;
    case WM_LBUTTONUP:
      leftDown_ = false;
      ReleaseCapture();
      Mouse("mouseReleased", lParam, "left", 1, wParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    // Right and middle buttons take no capture or focus and always send clickCount 1.
    case WM_MBUTTONUP: {
      const bool down = message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
      Mouse(down ? "mousePressed" : "mouseReleased", lParam, right ? "right" : "middle", 1, wParam);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike other mouse messages, which is why the
      // point is converted.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window_, &point);
      // This holds the raw delta, not a count. One notch forward is 120 and gives deltaY
      // -120*100/120 = -100; the sign flips because Windows counts forward rotation as positive.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
      sink_("{\"op\":\"mouse\",\"type\":\"mouseWheel\",\"x\":" + std::to_string(point.x) + ",\"y\":" +
            std::to_string(point.y) + ",\"deltaX\":0,\"deltaY\":" + std::to_string(-notches * 100 / WHEEL_DELTA) +
            ",\"modifiers\":" + std::to_string(Modifiers()) + "}");
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // The filter sees only accelerator keys. When it returns true, the page gets no key event at
      // all.
      if (IsAccelerator(message, wParam) && accelerators_ && accelerators_(message, wParam, lParam)) return 0;
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      std::string named;
      for (const NamedKey& key : kNamedKeys) {
        // The loop has no break; a match sets named, and an unlisted key leaves it empty.
        if (key.virtualKey == wParam) named = std::string(",\"key\":\"") + key.key + "\",\"code\":\"" + key.code + "\"";
      }
      sink_(std::string("{\"op\":\"key\",\"type\":\"") + (down ? "rawKeyDown" : "keyUp") + "\",\"virtualKey\":" +
            std::to_string(wParam) + named + ",\"modifiers\":" + std::to_string(Modifiers()) + "}");
      // System keys also go on to DefWindowProcW, so combinations such as Alt+F4 still reach the
      // window manager.
      return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ? DefWindowProcW(window_, message, wParam, lParam) : 0;
    }
    case WM_CHAR: {
      const wchar_t c = static_cast<wchar_t>(wParam);
      // Control characters such as Backspace (0x08), Tab and Ctrl+letter codes are dropped.
      // Enter's 0x0D is sent as text as well as its key event.
      if (c < 0x20 && c != L'\r') return 0;  // editing keys went as key events
      // Each WM_CHAR carries one UTF-16 unit, which is converted on its own.
      sink_("{\"op\":\"key\",\"type\":\"char\",\"text\":" +
            vantrel::JsonQuoteUtf8(Utf16ToUtf8(ustring(1, static_cast<char16_t>(c)))) +
            ",\"modifiers\":" + std::to_string(Modifiers()) + "}");
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// The picture is drawn unscaled at the top left. Any part of the client area it does not cover is
// filled white, and the whole area is white before any picture arrives.
void PageView::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  if (picture_.pixels.empty()) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  } else {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture_.width;
    // A negative height makes a top-down DIB, which matches Picture's row order.
    info.bmiHeader.biHeight = -picture_.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture_.width), static_cast<DWORD>(picture_.height), 0, 0, 0,
                      static_cast<UINT>(picture_.height), picture_.pixels.data(), &info, DIB_RGB_COLORS);
    // What the picture does not cover yet (the window just grew).
    RECT right{picture_.width, 0, client.right, client.bottom};
    // The strip below stops at the picture's width, so it does not overlap the right strip. An
    // 800x600 picture in a 1000x700 client fills x 800..1000 at full height, then x 0..800 at y
    // 600..700.
    RECT below{0, picture_.height, picture_.width, client.bottom};
    // A strip is empty when the picture reaches the client's edge or goes past it, and then
    // nothing is filled.
    if (right.left < right.right) FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (below.top < below.bottom) FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  EndPaint(window_, &paint);
}

}  // namespace vantrel::standin::chromium
