/*
 * Turns a PNG stored in the program's resources into an icon. WIC decodes the first frame, scales
 * it to a square, converts it to 32-bit BGRA and copies it into a top-down DIB section, which is
 * paired with a mask bitmap for CreateIconIndirect. ComScope keeps COM initialised on the calling
 * thread for the length of the decode. IsWindows8OrLater reads the real system version through
 * RtlGetVersion.
 */
#include "platform/win32/png_icon.h"

#include <wincodec.h>

#include <vector>

#include "platform/com_ptr.h"

namespace vantrel::win32 {

namespace {
// COM stays initialised for the caller's thread only while we decode.
class ComScope {
 public:
  // Both S_OK and S_FALSE count as success, so every successful initialisation is balanced by one
  // CoUninitialize. A thread already in another apartment fails the call, and that thread is left
  // alone.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};
}  // namespace

HICON LoadPngResourceIcon(const wchar_t* name, int size) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const DWORD length = SizeofResource(module, resource);
  // The locked resource lives in the loaded module, so it is never freed here, and WIC reads it in
  // place.
  auto* bytes = static_cast<BYTE*>(LockResource(loaded));
  if (!bytes || length == 0) return nullptr;

  // `com` is declared before the ComPtrs, so they are destroyed first and every interface is
  // released before CoUninitialize runs.
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  // Each step runs only when all the ones before it succeeded, because the || chain stops at the
  // first failure.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Put()))) ||
      FAILED(factory->CreateStream(stream.Put())) || FAILED(stream->InitializeFromMemory(bytes, length)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())) ||
      FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(factory->CreateBitmapScaler(scaler.Put())) ||
      FAILED(scaler->Initialize(frame.Get(), static_cast<UINT>(size), static_cast<UINT>(size),
                                WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }

  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  // A negative height makes the rows top-down, the same order in which CopyPixels writes them.
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // With these masks each 32-bit little-endian pixel reads B, G, R, A from its lowest byte up,
  // which matches GUID_WICPixelFormat32bppBGRA.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* pixels = nullptr;
  HDC screen = GetDC(nullptr);
  const UniqueGdiObject<HBITMAP> color(
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &pixels, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  // Four bytes per pixel: for size 32 a row is 128 bytes and the buffer is 4096 bytes.
  const UINT stride = static_cast<UINT>(size) * 4;
  HICON icon = nullptr;
  if (SUCCEEDED(converter->CopyPixels(nullptr, stride, stride * static_cast<UINT>(size), static_cast<BYTE*>(pixels)))) {
    // The icon gets copies of both pictures.
    const UniqueGdiObject<HBITMAP> mask(CreateBitmap(size, size, 1, 1, nullptr));
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = color.Get();
    info.hbmMask = mask.Get();
    icon = CreateIconIndirect(&info);
  }
  // The color and mask bitmaps are deleted on return. The caller owns the icon, which is null when
  // the pixels could not be copied.
  return icon;
}

bool IsWindows8OrLater() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // RtlGetVersion returns 0 on success. Unlike GetVersionEx, it does not depend on the program's
  // compatibility manifest.
  if (!getVersion || getVersion(&version) != 0) return false;
  // Windows 8 is version 6.2: 6.1 gives false, and 6.2, 6.3 and 10.0 give true.
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

}  // namespace vantrel::win32
