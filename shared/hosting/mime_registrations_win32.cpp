// The system's file-type registrations under HKEY_CLASSES_ROOT, every key
// opened read-only; a change of the registrations is noticed through a
// change notification on HKEY_CLASSES_ROOT.
#include <windows.h>

#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/hosting/mime_table.h"

namespace vantrel {

namespace {

using win32::FromW;
using win32::W;

using win32::UniqueKey;

bool OpenKey(UniqueKey& key, HKEY parent, const wchar_t* path) {
  // Opens with KEY_READ only, and returns false rather than throwing when the key is missing or
  // unreadable.
  return RegOpenKeyExW(parent, path, 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::vector<ustring> SubkeyNames(HKEY key) {
  std::vector<ustring> names;
  wchar_t name[512];
  // Enumerates by index until ERROR_NO_MORE_ITEMS. A name longer than the 512-character buffer
  // (ERROR_MORE_DATA) is skipped, and any other error ends the walk with what was read so far.
  for (DWORD i = 0;; ++i) {
    DWORD length = 512;
    const LONG result = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result == ERROR_SUCCESS) names.push_back(FromW(name, length));
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
  }
  return names;
}

// A REG_SZ or REG_EXPAND_SZ value as stored; empty when absent.
ustring StringValue(HKEY key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  // One spare wchar_t beyond the reported byte size keeps the string terminated when the stored
  // value lacks its own NUL.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  return FromW(buffer.data());
}

class RegistryMimeRegistrations : public IMimeRegistrations {
 public:
  RegistryMimeRegistrations() : changed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { Arm(); }

  std::vector<std::pair<ustring, ustring>> ExtensionContentTypes() override {
    std::vector<std::pair<ustring, ustring>> pairs;
    for (const ustring& name : SubkeyNames(HKEY_CLASSES_ROOT)) {
      // Only extension keys, whose names start with '.', are read; all other keys at the root are
      // passed over.
      if (name.empty() || name.front() != u'.') continue;
      UniqueKey key;
      if (!OpenKey(key, HKEY_CLASSES_ROOT, W(name))) continue;
      const ustring type = StringValue(key.Get(), L"Content Type");
      if (!type.empty()) pairs.emplace_back(name, type);
    }
    return pairs;
  }

  std::vector<std::pair<ustring, ustring>> ContentTypeExtensions() override {
    std::vector<std::pair<ustring, ustring>> pairs;
    UniqueKey database;
    if (!OpenKey(database, HKEY_CLASSES_ROOT, L"MIME\\Database\\Content Type")) return pairs;
    for (const ustring& type : SubkeyNames(database.Get())) {
      UniqueKey key;
      if (!OpenKey(key, database.Get(), W(type))) continue;
      const ustring extension = StringValue(key.Get(), L"Extension");
      if (!extension.empty()) pairs.emplace_back(type, extension);
    }
    return pairs;
  }

  bool ChangedSinceLastCheck() override {
    if (!changed_ || !armed_) return true;  // without notifications every build is fresh
    // A zero timeout only polls: an unsignalled event means nothing changed since the last arming.
    if (WaitForSingleObject(changed_.Get(), 0) != WAIT_OBJECT_0) return false;
    // The event is manual-reset and each registration fires once, so it is reset and the
    // notification re-armed before the change is reported.
    ResetEvent(changed_.Get());
    Arm();
    return true;
  }

 private:
  void Arm() {
    // Watches the whole HKEY_CLASSES_ROOT tree (the first TRUE) for added or removed keys and
    // changed values, signalling changed_ asynchronously (the last TRUE); armed_ stays false if
    // either step fails.
    armed_ = changed_ &&
             RegNotifyChangeKeyValue(HKEY_CLASSES_ROOT, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                     changed_.Get(), TRUE) == ERROR_SUCCESS;
  }

  win32::UniqueHandle changed_;
  bool armed_ = false;
};

}  // namespace

// Each call makes a new instance with its own event and notification.
std::shared_ptr<IMimeRegistrations> SystemMimeRegistrations() { return std::make_shared<RegistryMimeRegistrations>(); }

}  // namespace vantrel
