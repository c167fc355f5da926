#pragma once
// Answers the browser's requests for the app's own files (file:/// and, with
// the secure origin, https://app.localhost/) from the package in memory, from
// the folder beside the program, or (file:/// only) from the literal path.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/hosting/mime_table.h"
#include "shared/base/byte_source.h"
#include "shared/package/zip_archive.h"

namespace vantrel {

struct TResourceAnswer {
  int StatusCode = 200;
  ustring ReasonPhrase = u"OK";
  ustring ContentType;
  ustring ContentRange;               // "bytes 0-99/1000" of a partial answer, "bytes */1000" of a refused range
  std::shared_ptr<TByteSource> Body;  // read later, on any thread, as the browser reads it
  std::vector<std::pair<ustring, ustring>> ExtraHeaders;  // name, value
};

// A request for an address the program answers itself rather than a file
// of the app (the bridge's file transfers).
struct TServiceRequest {
  ustring Uri;
  ustring Method;
  ustring Origin;                     // the Origin header; empty when none came
  std::shared_ptr<TByteSource> Body;  // the request's content, read as it is needed; absent when none
};
// The answer, or none when the address is not the handler's.
using TServiceRequestHandler = std::function<std::optional<TResourceAnswer>(const TServiceRequest&)>;

// What the host form offers the server at each request.
struct TResourceServerInputs {
  bool HandleRequests = true;
  TZipArchive* ExeZip = nullptr;  // may be absent
  ustring AppDirName;             // the web application's folder in the package
  ustring AppDirPath;             // folder searched on disk, ending with a separator
  bool SecureOrigin = false;      // the app's pages live at https://app.localhost/
  // The content types by file name, kept by the host between requests;
  // absent: a table made for the one request.
  TMimeTypeCache* ContentTypes = nullptr;
};

// Whether an address the program serves (file:///, or the secure origin
// when the app lives there) names one of the app's own documents: an entry
// of its folder in the package. A file beside the program or elsewhere on
// the disk is the app's data, not its code (a report it wrote and showed).
// Only an app that comes without a package has its files in the folder
// beside the program.
bool IsAppDocumentAddress(const ustring& uri, const TResourceServerInputs& inputs);

// The most one partial answer carries: an open-ended range (the first
// request of every video) or a larger one gets this much, and the browser
// asks for the rest as it plays.
inline constexpr uint64_t kMaxPartialAnswer = 4u << 20;

// The answer for a request URI (with the value of its Range header, if any),
// or none when the address is not the app's (the browser then handles it);
// an address of the app that neither the package nor the disk holds is
// answered 404. A partial answer carries at most `maxPart` bytes. Throws
// when an entry or file exists but cannot be read.
std::optional<TResourceAnswer> ResolvePackageResource(const ustring& uri, const TResourceServerInputs& inputs,
                                                      const ustring& range = {}, uint64_t maxPart = kMaxPartialAnswer);

// The content type a browser requires for a file name where a registration
// could break the page (scripts, style sheets, WebAssembly), else `looked`.
ustring BrowserContentType(const ustring& fileName, const ustring& looked);

// The Content-Type line: the type and "; charset=utf-8", except for
// application/wasm, which browsers refuse with a parameter.
ustring ContentTypeHeader(const ustring& contentType);
// Every header line of an answer, CR LF between lines.
ustring ResponseHeaders(const TResourceAnswer& answer);

}  // namespace vantrel
