/*
 * Shows a small borderless window, centred on the screen, with a spinning busy indicator. The
 * constructor registers the class and turns an 80-pixel client area into a popup's outer size. It
 * passes `this` at creation so the shared window procedure can route messages to OnMessage, then
 * rounds the corners. Show starts a 50 ms timer whose ticks advance FFrame and invalidate the
 * window. WM_PAINT then draws that frame off-screen in the chosen indicator style and copies it
 * over. The setters only store values that the next paint reads.
 */
#include "runtime/win32/edge_installer_form.h"

#include <cmath>

#include "shared/base/errors.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/window_proc.h"

namespace vantrel {

namespace {
constexpr wchar_t kClassName[] = L"TEdgeInstallerForm";
constexpr int kClientSize = 80;
constexpr int kIndicatorLeft = 9, kIndicatorTop = 8, kIndicatorSize = 64;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kFrameMilliseconds = 50;
constexpr unsigned kFramesPerTurn = 24;
constexpr double kPi = 3.14159265358979323846;

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
  win32::RegisterFormClass(instance, {kClassName, proc, CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW, IDC_APPSTARTING});
}

void FillCircle(HDC dc, double cx, double cy, double r) {
  Ellipse(dc, static_cast<int>(std::lround(cx - r)), static_cast<int>(std::lround(cy - r)),
          static_cast<int>(std::lround(cx + r)), static_cast<int>(std::lround(cy + r)));
}

POINT OnCircle(double cx, double cy, double r, double angle) {
  return {static_cast<LONG>(std::lround(cx + r * std::cos(angle))),
          static_cast<LONG>(std::lround(cy + r * std::sin(angle)))};
}
}  // namespace

// A value whose top byte is 0xFF names a system colour by the index in its low byte (0xFF000005
// gives GetSysColor(5)); any other value keeps its low 24 bits as a COLORREF (0x00123456 stays
// 0x123456).
COLORREF ResolveColor(uint32_t color) {
  if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

TEdgeInstallerForm::TEdgeInstallerForm() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterFormClass(instance, win32::FormWindowProc<TEdgeInstallerForm>);
  RECT bounds = {0, 0, kClientSize, kClientSize};
  // Grows the wanted client rectangle to the outer size a WS_POPUP window needs for it.
  AdjustWindowRectEx(&bounds, WS_POPUP, FALSE, 0);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  // Centred on the primary screen: a 1920-wide screen and an 80-wide window give x = 920.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  FHandle = CreateWindowExW(0, kClassName, L"", WS_POPUP, x, y, width, height, nullptr, nullptr, instance, this);
  // Nothing has been created yet, so throwing here leaves nothing to destroy.
  if (!FHandle) throw EVantrelError("Cannot create the installation window");
  FormCreate();
}

TEdgeInstallerForm::~TEdgeInstallerForm() { win32::DestroyFormWindow(FHandle); }

void TEdgeInstallerForm::SetIndicatorColor(int32_t value) {
  // Only 0 gives black; every other value gives white.
  FIndicatorColor = value == 0 ? TIndicatorColor::Black : TIndicatorColor::White;
}

void TEdgeInstallerForm::SetIndicatorType(int32_t value) {
  // 1 and 2 pick the sector styles; any other value, 0 and negatives included, falls back to the
  // dots.
  FIndicatorType = value == 1   ? TIndicatorType::RotatingSector
                   : value == 2 ? TIndicatorType::SectorRing
                                : TIndicatorType::MomentumDots;
}

void TEdgeInstallerForm::FormCreate() { RoundFormCorners(); }

void TEdgeInstallerForm::RoundFormCorners() {
  RECT bounds;
  GetWindowRect(FHandle, &bounds);
  win32::UniqueGdiObject<HRGN> region(
      CreateRoundRectRgn(0, 0, bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1, 4, 4));
  // Once the window accepts the region the system owns it, so the wrapper must not delete it; on
  // failure the wrapper still frees it.
  if (SetWindowRgn(FHandle, region.Get(), TRUE)) region.Release();  // the window owns it now
}

void TEdgeInstallerForm::Show() {
  ShowWindow(FHandle, SW_SHOWNORMAL);
  UpdateWindow(FHandle);
  // A null callback makes the timer arrive as WM_TIMER, which OnMessage handles.
  SetTimer(FHandle, kAnimationTimer, kFrameMilliseconds, nullptr);
}

LRESULT TEdgeInstallerForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A false answer swallows the close, so the window stays.
      if (!FormCloseQuery()) return 0;
      break;
    case WM_TIMER:
      if (wParam == kAnimationTimer) {
        // Wraps within 0..23, so one full turn takes 24 × 50 = 1200 ms.
        FFrame = (FFrame + 1) % kFramesPerTurn;
        // FALSE skips erasing; together with the WM_ERASEBKGND case this keeps the frame from
        // flashing.
        InvalidateRect(FHandle, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Claims the background is erased, because Paint fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(FHandle, &ps);
      Paint(dc);
      EndPaint(FHandle, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(FHandle, message, wParam, lParam);
}

void TEdgeInstallerForm::Paint(HDC target) {
  RECT client;
  GetClientRect(FHandle, &client);
  // Drawn off-screen first so the animation does not flicker.
  // Given back in reverse: the brushes and the picture, then the context
  // (each deselected first, below).
  const win32::UniqueResource<win32::ZeroIsNone<HDC, &DeleteDC>> memory(CreateCompatibleDC(target));
  const HDC dc = memory.Get();
  const win32::UniqueGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap.Get());

  const COLORREF background = ResolveColor(FColor);
  const win32::UniqueGdiObject<HBRUSH> backgroundBrush(CreateSolidBrush(background));
  FillRect(dc, &client, backgroundBrush.Get());

  const COLORREF ink = FIndicatorColor == TIndicatorColor::Black ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const win32::UniqueGdiObject<HBRUSH> inkBrush(CreateSolidBrush(ink));
  HGDIOBJ oldBrush = SelectObject(dc, inkBrush.Get());
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const double cx = kIndicatorLeft + kIndicatorSize / 2.0, cy = kIndicatorTop + kIndicatorSize / 2.0;
  // Angle of the current frame: frame 6 gives 2π·6/24 = π/2.
  const double turn = 2 * kPi * FFrame / kFramesPerTurn;

  switch (FIndicatorType) {
    case TIndicatorType::MomentumDots:
      // Five dots chasing each other, bunched up at the front.
      for (int i = 0; i < 5; ++i) {
        // Offsets of 0, 0.44, 1.00, 1.68 and 2.48 rad put the dots behind the leader with widening
        // gaps (0.44, 0.56, 0.68, 0.80); their radii shrink from 4.5 to 2.5.
        const double angle = turn - i * 0.38 - 0.06 * i * i;
        const POINT p = OnCircle(cx, cy, 24, angle);
        FillCircle(dc, p.x, p.y, 4.5 - 0.5 * i);
      }
      break;
    case TIndicatorType::RotatingSector: {
      // A quarter disc sweeping round.
      const POINT from = OnCircle(cx, cy, 28, turn), to = OnCircle(cx, cy, 28, turn - kPi / 2);
      // The wedge runs between the radials at `turn` and a quarter turn behind it, on a circle of
      // radius 28.
      Pie(dc, static_cast<int>(cx - 28), static_cast<int>(cy - 28), static_cast<int>(cx + 28),
          static_cast<int>(cy + 28), from.x, from.y, to.x, to.y);
      break;
    }
    case TIndicatorType::SectorRing: {
      // Twelve ring segments, one lit and its trail fading.
      for (int i = 0; i < 12; ++i) {
        // The lit segment moves every second frame, so it goes round the 12 segments once per 24
        // frames. At FFrame 10, segment 5 has age 0 and segment 4 has age 1. Adding 12 keeps the
        // value from going negative before the modulo.
        const int age = static_cast<int>((FFrame / 2 + 12 - i) % 12);
        // Ages 0 to 3 give levels 1.0, 0.78, 0.56 and 0.34; older segments stay at 0.25.
        const double level = age < 4 ? 1.0 - age * 0.22 : 0.25;
        // Each channel blends linearly from the background toward the ink by `level`.
        const COLORREF shade =
            RGB(static_cast<int>(GetRValue(background) + (GetRValue(ink) - GetRValue(background)) * level),
                static_cast<int>(GetGValue(background) + (GetGValue(ink) - GetGValue(background)) * level),
                static_cast<int>(GetBValue(background) + (GetBValue(ink) - GetBValue(background)) * level));
        const win32::UniqueGdiObject<HBRUSH> segment(CreateSolidBrush(shade));
        SelectObject(dc, segment.Get());
        // Each segment covers π/6, trimmed by 0.06 rad at both ends to leave gaps.
        const double a0 = i * kPi / 6 + 0.06, a1 = (i + 1) * kPi / 6 - 0.06;
        const POINT points[4] = {OnCircle(cx, cy, 30, a0), OnCircle(cx, cy, 30, a1), OnCircle(cx, cy, 20, a1),
                                 OnCircle(cx, cy, 20, a0)};
        Polygon(dc, points, 4);
        // Reselects the ink brush before `segment` is destroyed at the end of the iteration, so
        // the DC never holds a deleted brush.
        SelectObject(dc, inkBrush.Get());
      }
      break;
    }
  }

  // The finished frame reaches the window in a single copy.
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // Restores the DC's original objects before the wrappers, destroyed in reverse order after this,
  // delete the brushes, the bitmap and then the DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldBitmap);
}

}  // namespace vantrel
