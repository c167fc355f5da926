#include "shared/bridge/file_transfers.h"

#include "platform/random_bytes.h"
#include "shared/base/errors.h"

namespace vantrel {

namespace {
TResourceAnswer Plain(int status, const char16_t* reason, const std::string& text, const ustring& origin) {
  TResourceAnswer answer;
  answer.StatusCode = status;
  answer.ReasonPhrase = reason;
  answer.ContentType = u"text/plain";
  answer.Body = std::make_shared<TMemoryByteSource>(text);
  // The page reads why (its origin may see the answer).
  if (!origin.empty()) answer.ExtraHeaders.emplace_back(u"Access-Control-Allow-Origin", origin);
  answer.ExtraHeaders.emplace_back(u"Cache-Control", u"no-store");
  return answer;
}

// Whether a request's Origin header may be one of the app's pages: "null"
// is what file:/// pages send (the one-time address is the proof there),
// so it counts only for an app whose pages live there (a sandboxed frame
// of any page sends it too); any other must be an origin the app's pages
// live at.
bool IsAppOrigin(const ustring& origin, const TAppOrigins& origins) {
  if (origin == u"null") return origins.AppPagesAtFileOrigin();
  return !origin.empty() && origins.IsAppPage(origin + u"/");
}
}  // namespace

ustring TFileTransfers::Grant(bool write, const ustring& path) {
  // Expired grants go when new ones are made: the table stays small.
  const auto now = now_();
  for (auto it = grants_.begin(); it != grants_.end();) it = it->second.expires <= now ? grants_.erase(it) : ++it;
  const ustring token = Utf8ToUtf16(RandomHex(16));
  grants_[token] = {write, path, now + kLifetime};
  const ustring address = kTransferAddress + token;
  return pageAddressOf_ ? pageAddressOf_(address) : address;
}

std::optional<TResourceAnswer> TFileTransfers::Answer(const TServiceRequest& request, const TAppOrigins& origins) {
  const ustring prefix(kTransferAddress);
  if (request.Uri.compare(0, prefix.size(), prefix) != 0) {
    // Anything else at this host is never the network's either.
    if (request.Uri.rfind(u"https://vtl.localhost/", 0) == 0) return Plain(404, u"Not Found", "", {});
    return std::nullopt;
  }
  if (!IsAppOrigin(request.Origin, origins)) return Plain(403, u"Forbidden", "Not a page of the application", {});
  const ustring& origin = request.Origin;
  if (request.Method == u"OPTIONS") {
    TResourceAnswer answer = Plain(204, u"No Content", "", origin);
    answer.ExtraHeaders.emplace_back(u"Access-Control-Allow-Methods", u"GET, POST, PUT");
    answer.ExtraHeaders.emplace_back(u"Access-Control-Allow-Headers", u"Content-Type");
    return answer;
  }
  const auto found = grants_.find(request.Uri.substr(prefix.size()));
  if (found == grants_.end() || found->second.expires <= now_())
    return Plain(404, u"Not Found", "This address was used or has expired", origin);
  const TGrant grant = found->second;
  grants_.erase(found);  // once only
  try {
    if (!grant.write) {
      if (request.Method != u"GET") return Plain(405, u"Method Not Allowed", "Read with GET", origin);
      TResourceAnswer answer;
      answer.ContentType = u"application/octet-stream";
      answer.Body = services_.OpenFileSource(grant.path, check_);
      answer.ExtraHeaders.emplace_back(u"Access-Control-Allow-Origin", origin);
      answer.ExtraHeaders.emplace_back(u"Cache-Control", u"no-store");
      return answer;
    }
    if (request.Method != u"POST" && request.Method != u"PUT")
      return Plain(405, u"Method Not Allowed", "Write with POST", origin);
    TMemoryByteSource empty{std::string()};
    services_.ReplaceFileFrom(grant.path, request.Body ? *request.Body : static_cast<TByteSource&>(empty), check_);
    return Plain(200, u"OK", "true", origin);
  } catch (const EVantrelError& error) {
    return Plain(500, u"Internal Server Error", error.what(), origin);
  }
}

}  // namespace vantrel
