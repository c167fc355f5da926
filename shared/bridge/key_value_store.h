#pragma once
// The application's key-value store: JSON values by text key in one JSON
// file of the application's data folder. Every operation reads the file
// afresh under a lock the application's instances share, and a change
// replaces the file in one step: two instances writing at once lose
// nothing, and a failed write leaves the old store whole.
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ustring.h"
#include "shared/bridge/bridge_services.h"

namespace vantrel {

class TKeyValueStore {
 public:
  static constexpr size_t kMaxKeyLength = 1024;      // bytes of UTF-8
  static constexpr size_t kMaxFileSize = 16u << 20;  // the whole store
  static constexpr char16_t kFileName[] = u"store.json";

  TKeyValueStore(IBridgeServices& services, ustring folder);

  // The value's JSON text; "null" for a key that is not there.
  std::string Get(const std::string& key);
  // `valueJson` must be one JSON value; throws EVantrelError otherwise, or
  // when the store would grow past its limit.
  void Set(const std::string& key, std::string_view valueJson);
  // True when the key was there.
  bool Delete(const std::string& key);
  // The keys in sorted order, as a JSON array.
  std::string KeysJson();

 private:
  ustring FilePath() const { return folder_ + kFileName; }
  template <typename Work>
  auto Locked(Work work);

  IBridgeServices& services_;
  ustring folder_;  // ends with a separator
};

}  // namespace vantrel
