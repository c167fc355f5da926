#include "shared/hosting/package_resource_server.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/binary_file.h"
#include "platform/file_range_source.h"
#include "shared/hosting/app_origin.h"
#include "shared/hosting/byte_range.h"
#include "shared/hosting/resource_address.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// The text after the last backslash or colon (a forward slash is no separator here).
ustring FileNamePart(const ustring& path) {
  const size_t cut = path.find_last_of(u"\\:");
  return cut == ustring::npos ? path : path.substr(cut + 1);
}

bool IsJavaScriptType(const ustring& type) {
  for (const char16_t* known : {u"text/javascript", u"application/javascript", u"application/x-javascript",
                                u"application/ecmascript", u"application/x-ecmascript", u"text/ecmascript",
                                u"text/x-ecmascript", u"text/x-javascript", u"text/jscript", u"text/livescript"}) {
    if (SameTextIgnoringCase(type, known)) return true;
  }
  return false;
}

// The range answered for a resource of `size` bytes: a partial one is
// bounded by `maxPart`, and the status says which.
TByteRange ApplyRange(TResourceAnswer& answer, TByteRange range, uint64_t size, uint64_t maxPart) {
  if (range.kind == TByteRange::Kind::Part) {
    if (range.Length() > maxPart) range.last = range.first + maxPart - 1;
    answer.StatusCode = 206;
    answer.ReasonPhrase = u"Partial Content";
    answer.ContentRange =
        U("bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size));
  } else if (range.kind == TByteRange::Kind::Unsatisfiable) {
    answer.StatusCode = 416;
    answer.ReasonPhrase = u"Range Not Satisfiable";
    answer.ContentRange = U("bytes */" + std::to_string(size));
  }
  return range;
}

// The first byte and how many of a resource of `size` bytes the answer holds.
std::pair<uint64_t, uint64_t> AnsweredBytes(const TByteRange& range, uint64_t size) {
  switch (range.kind) {
    case TByteRange::Kind::Part:
      return {range.first, range.Length()};
    case TByteRange::Kind::Unsatisfiable:
      return {0, 0};
    case TByteRange::Kind::Whole:
      break;
  }
  return {0, size};
}

TResourceAnswer PlainAnswer(int status, const char16_t* reason) {
  TResourceAnswer answer;
  answer.StatusCode = status;
  answer.ReasonPhrase = reason;
  answer.ContentType = u"text/plain";
  answer.Body = std::make_shared<TMemoryByteSource>(Utf16ToUtf8(reason));
  return answer;
}

// A NUL or another control character names no file: the system would cut
// the name there (or refuse it), so the file opened would not be the one
// whose name gave the type.
bool HasControlCharacter(const ustring& path) {
  return std::any_of(path.begin(), path.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// Where the app keeps the file at `path` (relative, "/" between folders):
// its entry in the package, when the app comes packaged, and the file in
// the folder beside the program.
std::optional<std::string> PackageEntryOf(const ustring& path, const TResourceServerInputs& inputs) {
  if (inputs.AppDirName.empty() || !inputs.ExeZip) return std::nullopt;
  return Utf16ToUtf8(inputs.AppDirName + u"/" + path);
}

ustring AppFolderFileOf(const ustring& path, const TResourceServerInputs& inputs) {
  return inputs.AppDirPath + ReplaceAll(path, u"/", u"\\");
}
}  // namespace

ustring BrowserContentType(const ustring& fileName, const ustring& looked) {
  const size_t dot = fileName.rfind(u'.');
  const ustring extension = dot == ustring::npos ? ustring() : FoldCase(ustring_view(fileName).substr(dot));
  if (extension == u".js" || extension == u".mjs" || extension == u".cjs") {
    return IsJavaScriptType(looked) ? looked : u"text/javascript";
  }
  if (extension == u".css") return u"text/css";
  if (extension == u".wasm") return u"application/wasm";
  return looked;
}

ustring ContentTypeHeader(const ustring& contentType) {
  if (SameTextIgnoringCase(contentType, u"application/wasm")) return u"Content-Type: " + contentType;
  return u"Content-Type: " + contentType + u"; charset=utf-8";
}

ustring ResponseHeaders(const TResourceAnswer& answer) {
  ustring headers = ContentTypeHeader(answer.ContentType);
  if (!answer.ContentRange.empty()) headers += u"\r\nContent-Range: " + answer.ContentRange;
  if (answer.StatusCode == 206) headers += u"\r\nAccept-Ranges: bytes";
  for (const auto& [name, value] : answer.ExtraHeaders) headers += u"\r\n" + name + u": " + value;
  return headers;
}

bool IsSecureAppAddress(const ustring& uri) {
  const auto origin = ParseOrigin(uri);
  return origin && *origin == *ParseOrigin(kSecureAppOrigin);
}

bool IsAppDocumentAddress(const ustring& uri, const TResourceServerInputs& inputs) {
  const auto address = ResourcePathOf(uri, inputs.SecureOrigin);
  if (!address) return false;
  const ustring& path = address->path;
  if (path.empty() || path.back() == u'/' || path.back() == u'\\' || HasControlCharacter(path) || PathClimbsOut(path)) {
    return false;
  }
  if (const auto entry = PackageEntryOf(path, inputs)) return inputs.ExeZip->EntrySize(*entry).has_value();
  return !inputs.AppDirPath.empty() && FileExists(AppFolderFileOf(path, inputs));
}

std::optional<TResourceAnswer> ResolvePackageResource(const ustring& uri, const TResourceServerInputs& inputs,
                                                      const ustring& rangeHeader, uint64_t maxPart) {
  if (!inputs.HandleRequests) return std::nullopt;
  const auto address = ResourcePathOf(uri, inputs.SecureOrigin);
  if (!address) {
    // Every other address at the app's origin (a path that climbs out of
    // its folder, in whatever encoding) is refused here, never left to the
    // network.
    if (inputs.SecureOrigin && IsSecureAppAddress(uri)) return PlainAnswer(400, u"Bad Request");
    return std::nullopt;
  }
  const ustring& path = address->path;
  if (HasControlCharacter(path)) return PlainAnswer(400, u"Bad Request");
  TResourceAnswer answer;
  const ustring fileName = FileNamePart(path);
  answer.ContentType = BrowserContentType(fileName, inputs.ContentTypes ? inputs.ContentTypes->GetFileMIMEType(fileName)
                                                                        : TMimeTypeCache().GetFileMIMEType(fileName));

  if (const auto entry = PackageEntryOf(path, inputs)) {
    if (const auto size = inputs.ExeZip->EntrySize(*entry)) {
      const auto [first, length] =
          AnsweredBytes(ApplyRange(answer, ParseByteRange(rangeHeader, *size), *size, maxPart), *size);
      answer.Body = inputs.ExeZip->OpenRange(*entry, first, length);
      if (answer.Body) return answer;
    }
  }
  // The secure origin serves the app's files only: never a literal path.
  std::vector<ustring> candidates{AppFolderFileOf(path, inputs)};
  if (!address->secure) candidates.push_back(path);
  for (const ustring& candidate : candidates) {
    const int64_t size = FileSizeOf(candidate);
    if (size < 0) continue;
    const uint64_t total = static_cast<uint64_t>(size);
    const auto [first, length] =
        AnsweredBytes(ApplyRange(answer, ParseByteRange(rangeHeader, total), total, maxPart), total);
    answer.Body = std::make_shared<TFileRangeSource>(candidate, first, length);
    return answer;
  }
  // An address of the app is the app's to answer: it never goes elsewhere.
  return PlainAnswer(404, u"Not Found");
}

}  // namespace vantrel
