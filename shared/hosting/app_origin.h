#pragma once
// Which pages are the application's own: only they may use the bridge and
// be granted permissions. Addresses are compared by origin (scheme, host,
// port) as a browser parses them, never by a prefix of their text.
#include <functional>
#include <optional>
#include <vector>

#include "shared/base/ustring.h"

namespace vantrel {

struct TOrigin {
  ustring scheme;  // lower case, without ":"
  ustring host;    // lower case; empty for file addresses without a host
  int port = 0;    // the scheme's default when none is written

  bool operator==(const TOrigin& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// The origin of an absolute address; empty when it has none we accept
// (no scheme, a malformed authority or port).
std::optional<TOrigin> ParseOrigin(ustring_view url);

// The secure origin the application's pages may live at.
inline constexpr char16_t kSecureAppOrigin[] = u"https://app.localhost";

class TAppOrigins {
 public:
  TAppOrigins() = default;
  // `trustedList`: comma-separated origins (vtl.ini TrustedOrigins); entries
  // that are not an origin are skipped.
  TAppOrigins(bool secureOrigin, const ustring& trustedList);

  // file:/// pages (no host) that the document rule accepts, the secure app
  // origin when it is on, and the trusted origins.
  bool IsAppPage(ustring_view url) const;
  // Whether a document loaded from `url` is the app's code: an app page
  // whose address, when the program itself serves it (file:/// or the
  // secure origin), names one of the app's own files. Judged on the address
  // a document was loaded from (a page may change its address later).
  bool IsAppDocument(ustring_view url) const;
  // Which addresses the program serves are the app's documents: those of
  // its package (see IsAppDocumentAddress). Without a rule every one is.
  void SetAppDocumentRule(std::function<bool(ustring_view url)> rule) { FAppDocument = std::move(rule); }
  const std::vector<TOrigin>& Trusted() const { return FTrusted; }
  // Whether the app's own pages are file:/// pages (an opaque origin,
  // "null" in requests' Origin header): only without the secure origin.
  bool AppPagesAtFileOrigin() const { return !FSecureOrigin; }

 private:
  bool FSecureOrigin = false;
  std::vector<TOrigin> FTrusted;
  std::function<bool(ustring_view)> FAppDocument;
};

}  // namespace vantrel
