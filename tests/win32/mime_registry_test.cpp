// The content-type table reads the system's registrations and notices their
// changes at the next lookup.
#include <windows.h>

#include "platform/win32/win_text.h"
#include "shared/hosting/mime_table.h"
#include "tests/win32/check.h"

using namespace vantrel;

namespace {
// Writes "Content Type" under HKCR\.vtltest, with a byte count that includes the terminator; this
// needs write access to HKEY_CLASSES_ROOT, and failures are not checked.
void Register(const wchar_t* type) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, L".vtltest", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExW(key, L"Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>(type),
                 static_cast<DWORD>((lstrlenW(type) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Polls up to 20 times, 50 ms apart, until the lookup stops giving the default type, then returns
// one final lookup.
ustring TypeAfterChange(TMimeTypeCache& types, const char16_t* name) {
  for (int i = 0; i < 20; ++i) {  // the notification may take a moment
    const ustring type = types.GetFileMIMEType(name);
    if (type != u"application/octet-stream") return type;
    Sleep(50);
  }
  return types.GetFileMIMEType(name);
}
}  // namespace

int wmain() {
  wintest::Checker c{"mime registry"};
  TMimeTypeCache types;
  // Removes any key left by an earlier run so the "unknown" check starts from a clean state.
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L".vtltest");
  c.Check(types.GetFileMIMEType(u"index.html") == u"text/html", "built-in rows");
  c.Check(types.GetFileMIMEType(u"a.vtltest") == u"application/octet-stream", "unknown before registration");
  Register(L"Text/X-Vantrel");
  // Registered in mixed case and expected in lower case, so the lookup must normalise the case.
  c.Check(TypeAfterChange(types, u"a.vtltest") == u"text/x-vantrel", "a new registration is seen at the next lookup");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L".vtltest");
  // A single 200 ms wait, unlike the polling used for the addition, before the removal must show
  // up.
  Sleep(200);
  c.Check(types.GetFileMIMEType(u"a.vtltest") == u"application/octet-stream", "and its removal too");
  // Only printed, because the system's .png registration differs between machines.
  std::printf("png: %s\n", Utf16ToUtf8(types.GetFileMIMEType(u"logo.png")).c_str());
  return c.Finish();
}
