/*
 * Implements the updater's system calls on Windows. Downloads use WinHTTP with timeouts and a byte
 * cap, files use Win32 calls for reading, probing and renaming, and whole-file writes go through
 * the platform's atomic writer. UTF-8 paths and URLs are widened to UTF-16 before each call.
 * Failures of the throwing methods become EUpdateRefused with a text for the user; network errors
 * go through RefuseNetwork, which folds WinHTTP and Winsock codes into a few plain reasons.
 * Nothing is kept between calls, so each method stands alone.
 */
#include "shared/update/update_system_win32.h"

#include <windows.h>
#include <winhttp.h>
#include <winsock2.h>

#include <vector>

#include "platform/win32/atomic_write.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_text.h"
#include "shared/base/command_line.h"
#include "shared/base/ustring.h"
#include "shared/update/update_manifest.h"

namespace vantrel {

namespace {
using win32::W;
using UniqueInternet = win32::UniqueResource<win32::ZeroIsNone<HINTERNET, &WinHttpCloseHandle>>;

// How long the server may take to be found, to connect, and between two
// pieces of an answer: a server that stalls is given up.
constexpr int kResolveTimeoutMs = 15000;
constexpr int kConnectTimeoutMs = 15000;
// Used for both the send and the receive timeout in Download's WinHttpSetTimeouts call.
constexpr int kTransferTimeoutMs = 20000;

ustring Wide(const std::string& utf8) { return Utf8ToUtf16(utf8); }

// Always throws. It folds the last WinHTTP or Winsock code into one of four user texts naming the
// url; any other code gets the system's message followed by the numeric code.
[[noreturn]] void RefuseNetwork(const std::string& url, DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNREFUSED:
    case WSAECONNRESET:
      throw EUpdateRefused("The update server refused the connection or closed it (" + url + ")");
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // what Wine's WinHTTP reports for a stalled answer
      throw EUpdateRefused("The update server did not answer in time (" + url + ")");
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      throw EUpdateRefused("The update server's name cannot be found (" + url + ")");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      throw EUpdateRefused("The update server's secure connection (TLS) cannot be trusted (" + url + ")");
    default:
      throw EUpdateRefused("The download of " + url + " failed: " + win32::SystemErrorMessage(error) +
                           " (WinHTTP error " + std::to_string(error) + ")");
  }
}

// A null pointer or a zero length gives an empty string, so a component the URL lacks, such as its
// query, adds nothing.
ustring UrlPart(const wchar_t* start, DWORD length) {
  return start && length ? win32::FromW(start, length) : ustring();
}
}  // namespace

// Cracks the URL, then opens session, connection and request, each a UniqueInternet that closes
// its handle on any throw. The cap is checked twice: against Content-Length before reading, and
// against the running total before each append, so a server that sends no length still stops at
// maxBytes.
std::string TWin32UpdateSystem::Download(const std::string& url, uint64_t maxBytes, const TProgress& progress) {
  const ustring wideUrl = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 with null buffers make WinHttpCrackUrl point into wideUrl rather than copy, so
  // these pointers are valid only while wideUrl lives.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(W(wideUrl), 0, 0, &parts)) throw EUpdateRefused("\"" + url + "\" is no address to download");
  // Only an https URL sets WINHTTP_FLAG_SECURE on the request below.
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const ustring host = UrlPart(parts.lpszHostName, parts.dwHostNameLength);
  // Path and query are joined, e.g. "/a/b" and "?x=1" give "/a/b?x=1"; an empty result is
  // requested as "/".
  const ustring path =
      UrlPart(parts.lpszUrlPath, parts.dwUrlPathLength) + UrlPart(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  UniqueInternet session(WinHttpOpen(L"Vantrel-Updater/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) RefuseNetwork(url, GetLastError());
  // The four values are the resolve, connect, send and receive limits in that order; a body that
  // stalls past 20 s fails in WinHttpReadData.
  WinHttpSetTimeouts(session.Get(), kResolveTimeoutMs, kConnectTimeoutMs, kTransferTimeoutMs, kTransferTimeoutMs);
  UniqueInternet connection(WinHttpConnect(session.Get(), W(host), parts.nPort, 0));
  if (!connection) RefuseNetwork(url, GetLastError());
  UniqueInternet request(WinHttpOpenRequest(connection.Get(), L"GET", path.empty() ? L"/" : W(path), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) RefuseNetwork(url, GetLastError());
  if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.Get(), nullptr))
    RefuseNetwork(url, GetLastError());

  DWORD status = 0, size = sizeof status;
  // The query's result is not checked: when it fails, status stays 0 and the next line refuses
  // with HTTP 0.
  WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  if (status != 200) throw EUpdateRefused("The update server answered HTTP " + std::to_string(status) + " for " + url);
  wchar_t lengthText[32] = {};
  DWORD lengthSize = sizeof lengthText;
  uint64_t total = 0;
  // Content-Length is optional; when it is absent, total stays 0, which means unknown below.
  if (WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengthText,
                          &lengthSize, WINHTTP_NO_HEADER_INDEX))
    total = _wcstoui64(lengthText, nullptr, 10);
  const auto tooLarge = [&] {
    return EUpdateRefused("The download of " + url + " is larger than the " + std::to_string(maxBytes) +
                          " bytes expected: stopped");
  };
  // E.g. maxBytes 1000 with Content-Length 1500 throws before a single body byte is read.
  if (total > maxBytes) throw tooLarge();

  std::string body;
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request.Get(), buffer, sizeof buffer, &read)) RefuseNetwork(url, GetLastError());
    if (read == 0) break;
    // Checked before the append, so body never grows past maxBytes; a body of exactly maxBytes is
    // accepted.
    if (body.size() + read > maxBytes) throw tooLarge();
    body.append(buffer, read);
    // With no Content-Length, progress reports maxBytes as the total.
    if (progress) progress(body.size(), total ? total : maxBytes);
  }
  return body;
}

// Probes by creating a file named with this process's id. CREATE_NEW fails if that name exists,
// and FILE_FLAG_DELETE_ON_CLOSE removes the file when the handle closes on return, so the folder
// is left as it was.
bool TWin32UpdateSystem::FolderWritable(const std::string& folder) {
  ustring probe = Wide(folder);
  // Adds a separator only when one is missing: "C:\app" probes "C:\app\.vantrel-write-test-<pid>",
  // and an empty folder probes the current directory.
  if (!probe.empty() && probe.back() != u'\\' && probe.back() != u'/') probe += u'\\';
  probe += u".vantrel-write-test-" + Wide(std::to_string(GetCurrentProcessId()));
  win32::UniqueHandle file(CreateFileW(W(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return static_cast<bool>(file);
}

bool TWin32UpdateSystem::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(W(Wide(path)));
  // A directory answers false, so only a file of that name passes.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Both paths are made absolute with GetFullPathNameW, which resolves "." and ".." against the
// current directory. They are then compared ordinally, ignoring case.
bool TWin32UpdateSystem::SamePath(const std::string& a, const std::string& b) {
  const auto full = [](const std::string& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(W(Wide(path)), MAX_PATH * 4, buffer, nullptr);
    // A length at or above the buffer's size is the size GetFullPathNameW needed, so that case,
    // like a zero, falls back to the raw path.
    return length && length < MAX_PATH * 4 ? ustring(win32::FromW(buffer, length)) : Wide(path);
  };
  const ustring first = full(a), second = full(b);
  return CompareStringOrdinal(W(first), static_cast<int>(first.size()), W(second), static_cast<int>(second.size()),
                              TRUE) == CSTR_EQUAL;
}

std::string TWin32UpdateSystem::ReadFile(const std::string& path, uint64_t upTo) {
  // FILE_SHARE_DELETE lets another process rename or delete the file while it is being read.
  win32::UniqueHandle file(CreateFileW(W(Wide(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size))
    throw EUpdateRefused("\"" + path + "\" cannot be read: " + win32::SystemErrorMessage(GetLastError()));
  // Reads min(file size, upTo) bytes, e.g. a 10 MB file with upTo 4096 reads 4096. The size is
  // taken once, so growth after this point is not read.
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(size.QuadPart, upTo)), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    // Chunks of at most 16 MiB keep each request within a DWORD.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!::ReadFile(file.Get(), bytes.data() + done, want, &read, nullptr) || read == 0)
      throw EUpdateRefused("\"" + path + "\" cannot be read: " + win32::SystemErrorMessage(GetLastError()));
    done += read;
  }
  return bytes;
}

// The `program` flag goes unused: every file is written the same way. Any step short of Done
// throws with that step's system error.
void TWin32UpdateSystem::WriteWholeFile(const std::string& path, const std::string& bytes, bool) {
  const auto result = win32::WriteFileAtomically(Wide(path), bytes.data(), bytes.size());
  if (result.failedStep != win32::AtomicWriteStep::Done)
    throw EUpdateRefused("\"" + path + "\" cannot be written: " + win32::SystemErrorMessage(result.error));
}

// Streams the source in 1 MiB blocks into the atomic writer. The callback returns false on a read
// or write failure and true at end of file, and any result other than Done throws.
void TWin32UpdateSystem::CopyWholeFile(const std::string& from, const std::string& to) {
  win32::UniqueHandle source(CreateFileW(W(Wide(from)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source) throw EUpdateRefused("\"" + from + "\" cannot be read: " + win32::SystemErrorMessage(GetLastError()));
  // The program's own atomic writer, fed block by block from the source.
  const auto result = win32::WriteFileAtomically(Wide(to), [&](const win32::AtomicBlockWriter& write) {
    std::vector<char> block(1u << 20);
    for (;;) {
      DWORD read = 0;
      if (!::ReadFile(source.Get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return false;
      if (read == 0) return true;
      if (!write(block.data(), read)) return false;
    }
  });
  if (result.failedStep != win32::AtomicWriteStep::Done)
    throw EUpdateRefused("\"" + to + "\" cannot be written: " + win32::SystemErrorMessage(result.error));
}

void TWin32UpdateSystem::MoveFileOver(const std::string& from, const std::string& to) {
  // REPLACE_EXISTING lets the move overwrite `to`, and WRITE_THROUGH makes the call return only
  // once the move has been flushed to disk.
  if (!MoveFileExW(W(Wide(from)), W(Wide(to)), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw EUpdateRefused("\"" + from + "\" cannot take the place of \"" + to +
                         "\": " + win32::SystemErrorMessage(GetLastError()));
}

// The result is ignored, so a missing or locked file is passed over without a word.
void TWin32UpdateSystem::RemoveFile(const std::string& path) { DeleteFileW(W(Wide(path))); }

uint32_t TWin32UpdateSystem::ProcessId() { return GetCurrentProcessId(); }

bool TWin32UpdateSystem::WaitForProcessEnd(uint32_t pid, std::chrono::milliseconds limit) {
  win32::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  // Any other failure to open, such as access denied, answers false.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process: it has ended
  // A timeout and a failed wait both give false.
  return WaitForSingleObject(process.Get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

void TWin32UpdateSystem::Pause(std::chrono::milliseconds time) { Sleep(static_cast<DWORD>(time.count())); }

// The command line starts with the quoted program path, as argv[0], followed by each argument
// quoted and separated by a space.
void TWin32UpdateSystem::StartProgram(const std::string& path, const std::vector<std::string>& args) {
  const ustring program = Wide(path);
  ustring commandLine = QuoteCommandLineArgument(program);
  for (const std::string& arg : args) commandLine += u" " + QuoteCommandLineArgument(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it is given commandLine's own
  // mutable data.
  if (!CreateProcessW(W(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    throw EUpdateRefused("\"" + path + "\" cannot be started: " + win32::SystemErrorMessage(GetLastError()));
  // Both handles are closed at once: the new process is neither waited on nor tracked here.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace vantrel
