// Whole-file writes for pages, on (Wine's) Windows: the old file stays until
// the new one is complete, whatever fails.
//   atomic_write_test                    the table of cases below
//   atomic_write_test write PATH MB      writes MB MiB of 'n' to PATH through
//                                        the bridge's platform; prints the outcome
//   atomic_write_test store FOLDER N     sets the store's key "big" in FOLDER N
//                                        times, to ~1 MiB values whose every
//                                        character is the round's letter
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/atomic_write.h"
#include "platform/win32/win_text.h"
#include "shared/bridge/bridge_services_win32.h"
#include "shared/bridge/key_value_store.h"
#include "shared/bridge/bridge_platform_win32.h"
#include "platform/win32/sys_utils_win32.h"
#include "tests/win32/check.h"

using namespace vantrel;
using win32::W;

namespace {

std::string ReadAll(const ustring& path) {
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void WriteRaw(const ustring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Files in `folder` whose names begin with "~vtl": temporary files left behind.
int LeftTemporaries(const ustring& folder) {
  std::vector<ustring> files;
  TSysUtils::GetDirectoryFiles(folder, false, files, u"~vtl*");
  return static_cast<int>(files.size());
}

const char* StatusName(TWriteFileStatus status) {
  switch (status) {
    case TWriteFileStatus::Written:
      return "Written";
    case TWriteFileStatus::CannotCreate:
      return "CannotCreate";
    case TWriteFileStatus::WriteFailed:
      return "WriteFailed";
  }
  return "?";
}

int Write(const ustring& path, size_t mb) {
  TWin32BridgePlatform platform(u"test");
  const TWriteFileResult result = platform.WriteWholeFile(path, std::string(mb << 20, 'n'));
  std::printf("%s: %s\n", StatusName(result.Status), Utf16ToUtf8(result.SystemMessage).c_str());
  return result.Status == TWriteFileStatus::Written ? 0 : 2;
}

// Rounds of a store value: a JSON string of one letter repeated, so a torn
// store shows as a store that is not JSON or a value of mixed letters.
int Store(const ustring& folder, unsigned rounds) {
  TWin32BridgeServices services;
  TKeyValueStore store(services, folder);
  for (unsigned round = 0; round < rounds; ++round) {
    const char letter = static_cast<char>('a' + round % 26);
    store.Set("big", "\"" + std::string(1u << 20, letter) + "\"");
    std::printf("set %c\n", letter);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"write")
    return Write(win32::FromW(argv[2]), std::wcstoul(argv[3], nullptr, 10));
  if (argc == 4 && std::wstring(argv[1]) == L"store")
    return Store(win32::FromW(argv[2]), std::wcstoul(argv[3], nullptr, 10));

  wintest::Checker c{"atomic write"};
  TWin32BridgePlatform platform(u"test");
  const ustring root = TSysUtils::GetTempDirPath() + u"vantrel-atomic-write-test\\";
  TSysUtils::DeleteDirectory(root);
  CreateDirectoryW(W(root), nullptr);

  // A new file.
  c.Check(platform.WriteWholeFile(root + u"new.txt", "fresh").Status == TWriteFileStatus::Written,
          "a new file is written");
  c.Check(ReadAll(root + u"new.txt") == "fresh", "with exactly its bytes");

  // Replacing keeps the target's attributes.
  WriteRaw(root + u"hidden.txt", "old");
  SetFileAttributesW(W(root + u"hidden.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  c.Check(platform.WriteWholeFile(root + u"hidden.txt", "new, longer").Status == TWriteFileStatus::Written,
          "a hidden file is replaced");
  c.Check(ReadAll(root + u"hidden.txt") == "new, longer", "with the new bytes");
  c.Check((GetFileAttributesW(W(root + u"hidden.txt")) & FILE_ATTRIBUTE_HIDDEN) != 0, "and stays hidden");

  // What cannot be written is left as it was, and nothing is left beside it.
  WriteRaw(root + u"readonly.txt", "keep me");
  SetFileAttributesW(W(root + u"readonly.txt"), FILE_ATTRIBUTE_READONLY);
  const TWriteFileResult readOnly = platform.WriteWholeFile(root + u"readonly.txt", "lost");
  c.Check(readOnly.Status == TWriteFileStatus::CannotCreate && !readOnly.SystemMessage.empty(),
          "a read-only file cannot be replaced (" + Utf16ToUtf8(readOnly.SystemMessage) + ")");
  c.Check(ReadAll(root + u"readonly.txt") == "keep me", "and keeps its content");
  SetFileAttributesW(W(root + u"readonly.txt"), FILE_ATTRIBUTE_NORMAL);

  CreateDirectoryW(W(root + u"folder"), nullptr);
  c.Check(platform.WriteWholeFile(root + u"folder", "x").Status == TWriteFileStatus::CannotCreate,
          "a folder is no file to replace");
  c.Check(platform.WriteWholeFile(root + u"missing\\a.txt", "x").Status == TWriteFileStatus::CannotCreate,
          "a missing folder is reported");
  c.Check(LeftTemporaries(root) == 0, "no temporary file is left");

  // Missing folders are made below a long-path prefix and a drive, which
  // are never made themselves.
  platform.ForceDirectories(u"\\\\?\\" + root + u"long\\er");
  c.Check(GetFileAttributesW(W(root + u"long\\er")) & FILE_ATTRIBUTE_DIRECTORY, "folders made below \\\\?\\");
  c.Check(platform.WriteWholeFile(u"\\\\?\\" + root + u"long\\er\\a.txt", "x").Status == TWriteFileStatus::Written,
          "and a file written there");

  // What a killed writer left is removed by the next write in the folder;
  // what a live writer holds open is not.
  WriteRaw(root + u"~vtl1a2b-3c.tmp", "left by an old kill");
  WriteRaw(root + u"~vtl0123456789abcdef.tmp", "left by a kill");
  HANDLE held = CreateFileW(W(root + u"~vtlheld.tmp"), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  c.Check(platform.WriteWholeFile(root + u"new.txt", "again").Status == TWriteFileStatus::Written,
          "a write beside abandoned temporary files");
  c.Check(ReadAll(root + u"new.txt") == "again", "is never taken for one of them");
  c.Check(LeftTemporaries(root) == 1 && ReadAll(root + u"~vtl0123456789abcdef.tmp") == "<missing>",
          "removes them, and keeps the one another writer holds open");
  CloseHandle(held);
  DeleteFileW(W(root + u"~vtlheld.tmp"));

  // A write refused where it lands leaves nothing there, and the old file whole.
  const auto refused =
      win32::WriteFileAtomically(root + u"new.txt", "x", 1, {[](const ustring&) { return false; }, true});
  c.Check(refused.failedStep == win32::AtomicWriteStep::Refused, "a write the judge refuses fails as refused");
  c.Check(ReadAll(root + u"new.txt") == "again" && LeftTemporaries(root) == 0, "and leaves the old file alone");
  // Without replacing, an existing file stays.
  const auto kept2 = win32::WriteFileAtomically(root + u"new.txt", "x", 1, {{}, false});
  c.Check(kept2.failedStep == win32::AtomicWriteStep::Replace && kept2.error == ERROR_ALREADY_EXISTS &&
              ReadAll(root + u"new.txt") == "again",
          "a write that may not replace keeps the existing file");

  TSysUtils::DeleteDirectory(root);
  return c.Finish();
}
