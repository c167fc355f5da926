/*
 * Keeps the page's key-value store as one JSON object in a single file inside `folder`. Each call
 * takes a lock shared by the application's instances, reads and parses the file into a document,
 * and runs its work on that document. Set and Delete then write the whole object back. A missing
 * file reads as an empty object, and an unreadable one is moved aside so the store starts empty.
 * Get answers a value's JSON or "null", and KeysJson answers a sorted array.
 */
#include "shared/bridge/key_value_store.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>

#include "shared/base/errors.h"
#include "shared/base/json_limits.h"
#include "platform/random_bytes.h"
#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
using Document = rapidjson::Document;

// Compact output with no whitespace; this text is both the answer to the page and the file's
// contents.
std::string ToJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The limit counts bytes of the UTF-8 key, not characters.
void CheckKey(const std::string& key) {
  if (key.empty()) throw EVantrelError("The store's keys cannot be empty");
  if (key.size() > TKeyValueStore::kMaxKeyLength) throw EVantrelError("The key is longer than 1024 bytes");
}

// A name for the lock that only this store's file has: the instances of
// one application share it, other applications do not.
ustring LockName(const ustring& path) {
  // 64-bit FNV-1a over the path's UTF-16 units; A-Z are folded to lower case first, so paths that
  // differ only in ASCII case share one lock.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char16_t c : path) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    hash = (hash ^ c) * 0x100000001b3ull;
  }
  static const char kHex[] = "0123456789abcdef";
  ustring name = u"store-";
  // Sixteen hex digits, most significant first, so the name is always "store-" plus 16 characters.
  for (int shift = 60; shift >= 0; shift -= 4) name += static_cast<char16_t>(kHex[(hash >> shift) & 15]);
  return name;
}
}  // namespace

TKeyValueStore::TKeyValueStore(IBridgeServices& services, ustring folder)
    : services_(services), folder_(PathWithSeparator(folder)) {}

template <typename Work>
auto TKeyValueStore::Locked(Work work) {
  // Declared outside the lock's callback, which returns nothing; the callback fills it.
  decltype(work(std::declval<Document&>())) result{};
  services_.WithInstanceLock(LockName(FilePath()), [&] {
    Document store;
    store.SetObject();
    // With no file, `work` sees an empty object and Get answers "null".
    if (services_.Stat(FilePath()).exists) {
      const std::string text = services_.ReadWholeFile(FilePath(), kMaxFileSize);
      Document read;
      // The store's own object holds values up to the depth limit.
      if (JsonDepth(text, kMaxJsonDepth + 1) <= kMaxJsonDepth + 1 &&
          !read.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError() && read.IsObject()) {
        store.Swap(read);
      } else {
        // Kept aside for whoever wants to look; the store goes on empty.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The random part keeps two damaged stores of one millisecond apart.
        services_.MoveFileTo(
            FilePath(), folder_ + u"store.damaged-" + Utf8ToUtf16(std::to_string(ms) + "-" + RandomHex(4)) + u".json",
            false);
      }
    }
    // Running inside the lock makes read, change and write one step that no other instance can
    // interleave with.
    result = work(store);
  });
  return result;
}

std::string TKeyValueStore::Get(const std::string& key) {
  CheckKey(key);
  return Locked([&](Document& store) {
    // The explicit length makes a key match exactly, even one holding a NUL byte.
    const auto found = store.FindMember(rapidjson::StringRef(key.data(), key.size()));
    return found == store.MemberEnd() ? std::string("null") : ToJson(found->value);
  });
}

void TKeyValueStore::Set(const std::string& key, std::string_view valueJson) {
  CheckKey(key);
  std::string text(valueJson);
  // A page's broken text (a lone surrogate) is kept as U+FFFD.
  ReplaceLoneSurrogateEscapes(text);
  // Depth is measured before parsing, so over-deep text never reaches the parser.
  if (JsonDepth(text) > kMaxJsonDepth) throw EVantrelError("The value is nested deeper than 1000 levels");
  Document value;
  if (value.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size()).HasParseError())
    throw EVantrelError("The value is not JSON");
  Locked([&](Document& store) {
    auto& allocator = store.GetAllocator();
    // A deep copy into the store's allocator, because `value` and its memory end when Set returns.
    rapidjson::Value copy(value, allocator);
    const auto found = store.FindMember(rapidjson::StringRef(key.data(), key.size()));
    if (found != store.MemberEnd()) {
      found->value = copy;
    } else {
      store.AddMember(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator), copy,
                      allocator);
    }
    // The limit applies to the whole serialized store; a refused Set throws before any write,
    // leaving the file as it was.
    const std::string text = ToJson(store);
    if (text.size() > kMaxFileSize) throw EVantrelError("The store would grow past its limit of 16 MB");
    services_.CreateFolders(folder_);
    services_.ReplaceFileContents(FilePath(), text);
    return true;
  });
}

bool TKeyValueStore::Delete(const std::string& key) {
  CheckKey(key);
  return Locked([&](Document& store) {
    // An absent key changes nothing and writes nothing, so Delete on a missing file creates none.
    if (!store.RemoveMember(rapidjson::StringRef(key.data(), key.size()))) return false;
    services_.ReplaceFileContents(FilePath(), ToJson(store));
    return true;
  });
}

std::string TKeyValueStore::KeysJson() {
  return Locked([&](Document& store) {
    std::vector<std::string> keys;
    for (auto member = store.MemberBegin(); member != store.MemberEnd(); ++member)
      keys.emplace_back(member->name.GetString(), member->name.GetStringLength());
    // Byte-wise order of std::string, so the list does not depend on the order the file holds.
    std::sort(keys.begin(), keys.end());
    Document list;
    list.SetArray();
    for (const std::string& key : keys)
      list.PushBack(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), list.GetAllocator()),
                    list.GetAllocator());
    return ToJson(list);
  });
}

}  // namespace vantrel
