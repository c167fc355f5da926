/*
 * Reads and changes values and keys under HKEY_CURRENT_USER\Software\Classes, each key named
 * relative to that root through the kClasses prefix. Open reports any failure as false, so reads
 * and deletions simply do nothing when a key cannot be opened, while Check turns a failed write or
 * deletion into an EVantrelError naming the key. UniqueKey handles close their keys when they
 * leave scope.
 */
#include "runtime/win32/user_classes_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/base/errors.h"

namespace vantrel {

namespace {
using win32::UniqueKey;
using win32::W;

const ustring kClasses = u"Software\\Classes\\";

void Check(LONG result, const char* what, const ustring& key) {
  if (result != ERROR_SUCCESS) {
    throw EVantrelError(std::string(what) + " HKEY_CURRENT_USER\\Software\\Classes\\" + Utf16ToUtf8(key) +
                        " failed: " + win32::SystemErrorMessage(static_cast<DWORD>(result)));
  }
}

bool Open(UniqueKey& handle, const ustring& key, REGSAM access) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, W(kClasses + key), 0, access, handle.Put()) == ERROR_SUCCESS;
}
}  // namespace

std::optional<ustring> TWin32UserClasses::ReadString(const ustring& key, const ustring& name) const {
  UniqueKey handle;
  if (!Open(handle, key, KEY_QUERY_VALUE)) return std::nullopt;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the value's type and its size in bytes.
  if (RegQueryValueExW(handle.Get(), W(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // A value that exists but is not a string reads as an empty string, unlike a missing one, which
  // gives nullopt.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ustring();
  // One extra zeroed unit, since a stored string need not end in a null: 10 bytes give 6 units, 5
  // of text and a terminator.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(handle.Get(), W(name), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return win32::FromW(buffer.data());
}

void TWin32UserClasses::WriteString(const ustring& key, const ustring& name, const ustring& data) {
  UniqueKey handle;
  Check(RegCreateKeyExW(HKEY_CURRENT_USER, W(kClasses + key), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.Put(),
                        nullptr),
        "Creating", key);
  // The byte count includes the terminating null: "abc" is written as (3 + 1) * 2 = 8 bytes.
  Check(RegSetValueExW(handle.Get(), W(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
        "Writing to", key);
}

void TWin32UserClasses::DeleteValue(const ustring& key, const ustring& name) {
  UniqueKey handle;
  if (!Open(handle, key, KEY_SET_VALUE)) return;
  const LONG result = RegDeleteValueW(handle.Get(), W(name));
  // A value that is already gone is not an error.
  if (result != ERROR_FILE_NOT_FOUND) Check(result, "Deleting a value of", key);
}

void TWin32UserClasses::DeleteTree(const ustring& key) {
  const LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, W(kClasses + key));
  if (result != ERROR_FILE_NOT_FOUND) Check(result, "Deleting", key);
  // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
  const LONG removed = RegDeleteKeyW(HKEY_CURRENT_USER, W(kClasses + key));
  if (removed != ERROR_FILE_NOT_FOUND) Check(removed, "Deleting", key);
}

void TWin32UserClasses::DeleteKeyIfEmpty(const ustring& key) {
  UniqueKey handle;
  if (!Open(handle, key, KEY_QUERY_VALUE)) return;
  DWORD subkeys = 0, values = 0;
  Check(RegQueryInfoKeyW(handle.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr),
        "Reading", key);
  // The handle is closed before the key is deleted, so this process holds no handle on it.
  handle.Reset();
  if (subkeys == 0 && values == 0) Check(RegDeleteKeyW(HKEY_CURRENT_USER, W(kClasses + key)), "Deleting", key);
}

void TWin32UserClasses::NotifyAssociationsChanged() {
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace vantrel
