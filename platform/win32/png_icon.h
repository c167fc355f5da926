#pragma once
#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace vantrel::win32 {

// Decodes the PNG stored as the RCDATA resource `name` of the program and
// scales it to `size` x `size` pixels with high-quality interpolation.
// Null when the resource is missing or cannot be decoded.
HICON LoadPngResourceIcon(const wchar_t* name, int size);

// True from Windows 8 (6.2) on, by the system's real version.
bool IsWindows8OrLater();

}  // namespace vantrel::win32
