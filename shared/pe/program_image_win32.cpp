/*
 * Answers questions about the running executable from the process itself: its path comes from the
 * loader, and its image end and certificate table come from the headers the loader mapped at the
 * module base. Each header query builds a fresh MappedHeaders, so nothing is cached between calls.
 */
#include "shared/pe/program_image_win32.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "shared/base/errors.h"
#include "platform/win32/dialog_automation.h"
#include "platform/win32/win_text.h"
#include "shared/pe/pe_image.h"

namespace vantrel::win32 {

ustring ModuleFileName(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw EVantrelError("GetModuleFileNameW failed: " + SystemErrorMessage(GetLastError()));
    // A length equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call repeats; for example, a 300-character path fails at 260 and fits at 520.
    if (length < buffer.size()) return FromW(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

ustring RunningProgramImage::ExePath() const { return ModuleFileName(nullptr); }

namespace {
// The headers as the system loader mapped them; they are readable for
// SizeOfHeaders bytes.
struct MappedHeaders {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  // If SizeOfHeaders cannot be read within 4096 bytes, 4096 is used as the readable bound.
  size_t size = PeSizeOfHeaders(base, 4096).value_or(4096);
};
}  // namespace

uint32_t RunningProgramImage::ImageEnd() const {
  const MappedHeaders headers;
  const auto end = PeImageEnd(headers.base, headers.size);
  if (!end) throw EVantrelError("The program's own headers cannot be read");
  return *end;
}

std::optional<uint32_t> RunningProgramImage::CertificateTableOffset() const {
  const MappedHeaders headers;
  const auto table = PeCertificateTable(headers.base, headers.size);
  return table ? std::optional<uint32_t>(table->offset) : std::nullopt;
}

void RunningProgramImage::ShowPlainErrorBox(const ustring& text, const ustring& title) const {
  ShowMessageBox(GetActiveWindow(), text, title, MB_OK | MB_ICONERROR);
}

std::vector<ustring> CommandLineArguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<ustring> arguments;
  // Starting at 1 skips the program's own name, and a failed split (null argv) yields no
  // arguments.
  for (int i = 1; argv && i < count; ++i) arguments.push_back(FromW(argv[i]));
  if (argv) LocalFree(argv);
  return arguments;
}

}  // namespace vantrel::win32
