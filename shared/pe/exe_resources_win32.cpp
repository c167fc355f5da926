/*
 * Makes the same two edits through the Windows resource-update functions. Changes are queued on a
 * BeginUpdateResourceW handle and written only by Commit. ResourceUpdate wraps that handle, so an
 * early return or throw discards everything queued. The icon edit reads the old group from the
 * program loaded as a data file. The version edit instead overwrites text slots in place, inside
 * the GetFileVersionInfoW buffer, through pointers from VerQueryValueW, and then stores that whole
 * buffer.
 */
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/pe/exe_resources.h"
#include "shared/pe/icon_file.h"

namespace vantrel {

namespace {
using win32::W;
constexpr WORD kLanguage1033 = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

[[noreturn]] void Fail(const char* message) { throw EResourceError(message); }

// A pending resource update, discarded unless committed.
struct PendingUpdate {
  using Type = HANDLE;
  static HANDLE None() { return nullptr; }
  static bool IsValid(HANDLE value) { return value != nullptr; }
  // TRUE discards the queued changes; it runs only when no commit took the handle.
  static void Close(HANDLE value) { EndUpdateResourceW(value, TRUE); }
};
using ResourceUpdate = win32::UniqueResource<PendingUpdate>;

// FALSE keeps the file's other resources, so only the resources updated change.
ResourceUpdate BeginUpdate(const ustring& exePath) { return ResourceUpdate(BeginUpdateResourceW(W(exePath), FALSE)); }
// Release hands the handle to EndUpdateResourceW, so the wrapper no longer discards it.
bool Commit(ResourceUpdate& update) { return EndUpdateResourceW(update.Release(), FALSE) != FALSE; }

// The program file as data, for reading its resources.
win32::UniqueModule LoadAsData(const ustring& path) {
  return win32::UniqueModule(LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = language;
  // Stopping here makes EnumResourceLanguagesW report failure; LanguageOf ignores that result.
  return FALSE;  // the first one is enough
}

// The first language listed for the resource, or 0 (neutral) when none is.
WORD LanguageOf(HMODULE module, LPCWSTR type, LPCWSTR name) {
  WORD language = 0;
  // A deletion (null data) has to name the language the resource is stored under, which is why
  // deletions look it up here.
  EnumResourceLanguagesW(module, type, name, TakeFirstLanguage, reinterpret_cast<LONG_PTR>(&language));
  return language;
}

std::vector<uint8_t> ReadIconFile(const ustring& icoPath) {
  win32::UniqueHandle file(
      CreateFileW(W(icoPath), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EFileError("Cannot open file \"" + Utf16ToUtf8(icoPath) + "\"");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) throw EFileError("Cannot read file \"" + Utf16ToUtf8(icoPath) + "\"");
  // The size is checked before anything is allocated.
  if (size.QuadPart > static_cast<LONGLONG>(kMaxIconFileSize)) Fail("Icon file is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // A single ReadFile call is used; a short read counts as failure. An empty file skips the read,
  // and ParseIconFile gets no bytes.
  if (!bytes.empty() &&
      (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
    throw EFileError("Cannot read file \"" + Utf16ToUtf8(icoPath) + "\"");
  return bytes;
}
}  // namespace

void TExeResources::ChangeExeIcon(const ustring& ExePath, const ustring& IcoPath) {
  // GetVersion sets its high bit on non-NT Windows.
  if (GetVersion() & 0x80000000u) Fail("Only supported on Windows NT and above");
  const std::vector<uint8_t> icon = ReadIconFile(IcoPath);
  const std::vector<TIconImageEntry> entries = ParseIconFile(icon);

  // The update is begun before the file is loaded as data, and both stay open together until the
  // inner scope ends. That scope unloads the module before Commit writes the file.
  ResourceUpdate update = BeginUpdate(ExePath);
  if (!update.Get()) Fail("BeginUpdateResource failed (1)");
  std::vector<uint8_t> group;
  {
    const win32::UniqueModule image = LoadAsData(ExePath);
    if (!image.Get()) Fail("LoadLibraryEx failed (1)");
    HRSRC found = FindResourceW(image.Get(), L"MAINICON", RT_GROUP_ICON);
    if (!found) Fail("FindResource failed (1)");
    HGLOBAL loaded = LoadResource(image.Get(), found);
    if (!loaded) Fail("LoadResource failed (1)");
    const auto* oldBytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (!oldBytes) Fail("LockResource failed (1)");
    const TIconGroup old = ParseIconGroup(oldBytes, SizeofResource(image.Get(), found));

    // Null data with size 0 deletes the group in the language it was found in.
    if (!UpdateResourceW(update.Get(), RT_GROUP_ICON, L"MAINICON", LanguageOf(image.Get(), RT_GROUP_ICON, L"MAINICON"),
                         nullptr, 0))
      Fail("UpdateResource failed (1)");
    for (const uint16_t id : old.IconIds) {
      if (!UpdateResourceW(update.Get(), RT_ICON, MAKEINTRESOURCEW(id),
                           LanguageOf(image.Get(), RT_ICON, MAKEINTRESOURCEW(id)), nullptr, 0))
        Fail("UpdateResource failed (2)");
    }
    group = BuildIconGroup(old.Reserved, old.Type, entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      // UpdateResourceW takes a non-const pointer; the icon bytes are only read.
      auto* data = const_cast<uint8_t*>(icon.data() + entries[i].ImageOffset);
      if (!UpdateResourceW(update.Get(), RT_ICON, MAKEINTRESOURCEW(i + 1), kLanguage1033, data,
                           entries[i].BytesInImage))
        Fail("UpdateResource failed (3)");
    }
    if (!UpdateResourceW(update.Get(), RT_GROUP_ICON, L"MAINICON", kLanguage1033, group.data(),
                         static_cast<DWORD>(group.size())))
      Fail("UpdateResource failed (4)");
  }
  if (!Commit(update)) Fail("EndUpdateResource failed");
}

bool TExeResources::UpdateExeInfo(const ustring& ExePath, const TExeVersionTexts& texts) {
  if (GetFileAttributesW(W(ExePath)) == INVALID_FILE_ATTRIBUTES) return false;
  DWORD ignored = 0;
  // 0 means the file carries no version information.
  const DWORD size = GetFileVersionInfoSizeW(W(ExePath), &ignored);
  if (size == 0) return false;
  std::vector<uint8_t> buffer(size);
  if (!GetFileVersionInfoW(W(ExePath), 0, size, buffer.data())) return false;

  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  UINT translationBytes = 0;
  // Without a Translation value no slot is written, but the unchanged block is still stored and
  // true is returned.
  if (!VerQueryValueW(buffer.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &translationBytes))
    translationBytes = 0;

  for (UINT t = 0; t < translationBytes / sizeof(Translation); ++t) {
    wchar_t block[32];
    // Each pair is language then code page; 0x0409 and 0x04B0 give "\\StringFileInfo\\040904B0\\".
    swprintf(block, 32, L"\\StringFileInfo\\%04X%04X\\", translations[t].language, translations[t].codePage);
    for (const auto& [key, field] : VersionTextFields()) {
      const ustring* text = &(texts.*field);
      const ustring path = win32::FromW(block) + key;
      wchar_t* slot = nullptr;
      UINT length = 0;
      // A table lacking a key is skipped for that key only.
      if (!VerQueryValueW(buffer.data(), W(path), reinterpret_cast<void**>(&slot), &length) || !slot) continue;
      // A text must fit with its terminating zero: never write past a slot.
      if (length == 0 || text->size() > length - 1) return false;
      std::memset(slot, 0, length * sizeof(wchar_t));
      std::memcpy(slot, text->data(), text->size() * sizeof(wchar_t));
    }
  }

  // The update starts only after every text has fit, so returning false above never opens the file
  // for writing.
  ResourceUpdate update = BeginUpdate(ExePath);
  if (!update.Get()) return false;
  // The whole buffer of `size` bytes is stored as neutral resource 1; a block under another
  // language is not removed.
  if (!UpdateResourceW(update.Get(), RT_VERSION, MAKEINTRESOURCEW(1), 0, buffer.data(), size)) return false;
  return Commit(update);
}

}  // namespace vantrel
