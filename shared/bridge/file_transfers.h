#pragma once
// A file's bytes travel outside the bridge's JSON: readFile and writeFile
// hand the page a one-time address at https://vtl.localhost/, which the page
// fetches (read) or sends the bytes to (write). The program answers that
// address itself, streaming from and to the disk; only the app's own pages
// get addresses, an address works once and for a minute, and a request
// whose origin is not the app's is refused.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shared/base/ustring.h"
#include "shared/bridge/bridge_services.h"
#include "shared/hosting/app_origin.h"
#include "shared/hosting/package_resource_server.h"

namespace vantrel {

inline constexpr char16_t kTransferAddress[] = u"https://vtl.localhost/file/";

class TFileTransfers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{60};

  // `check` judges the file each address reads or writes when it is used.
  explicit TFileTransfers(IBridgeServices& services, TPathCheck check = {},
                          std::function<Clock::time_point()> now = Clock::now)
      : services_(services), check_(std::move(check)), now_(std::move(now)) {}

  // How the page writes a transfer address (the engine's form of it).
  void SetPageAddressOf(std::function<ustring(const ustring&)> pageAddressOf) {
    pageAddressOf_ = std::move(pageAddressOf);
  }
  // The address the page reads the file from.
  ustring GrantRead(const ustring& path) { return Grant(false, path); }
  // The address the page sends the file's new bytes to.
  ustring GrantWrite(const ustring& path) { return Grant(true, path); }

  // The answer to a request at the transfer address (none for any other);
  // `origins` tells the app's own pages.
  std::optional<TResourceAnswer> Answer(const TServiceRequest& request, const TAppOrigins& origins);

 private:
  struct TGrant {
    bool write = false;
    ustring path;
    Clock::time_point expires;
  };
  ustring Grant(bool write, const ustring& path);

  IBridgeServices& services_;
  TPathCheck check_;
  std::function<Clock::time_point()> now_;
  std::function<ustring(const ustring&)> pageAddressOf_;
  std::map<ustring, TGrant> grants_;  // by token
};

}  // namespace vantrel
