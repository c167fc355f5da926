/*
 * Turns a second launch into bytes for the running instance and back, and into the JSON the page
 * receives. EncodeLaunch and DecodeLaunch mirror each other: the folder, then each argument, each
 * followed by one NUL, capped at kMaxLaunchBytes. ArgumentsJson also serves the argument list on
 * its own.
 */
#include "shared/bridge/second_launch.h"

#include <cstring>

#include "shared/base/json_quote.h"

namespace vantrel {

std::optional<std::u16string> EncodeLaunch(const TLaunch& launch) {
  std::u16string bytes = launch.cwd + u'\0';
  for (const ustring& arg : launch.args) bytes += arg + u'\0';
  if (bytes.size() * sizeof(char16_t) > kMaxLaunchBytes) return std::nullopt;
  return bytes;
}

std::optional<TLaunch> DecodeLaunch(const void* data, size_t size) {
  // An odd byte count is refused because the text is read as whole char16_t units.
  if (!data || size == 0 || size % sizeof(char16_t) != 0 || size > kMaxLaunchBytes) return std::nullopt;
  std::u16string text(size / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data, size);
  // Requiring a final NUL means every find below succeeds, so end is never npos.
  if (text.back() != u'\0') return std::nullopt;
  TLaunch launch;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    const size_t end = text.find(u'\0', start);
    ustring part = text.substr(start, end - start);
    if (first) {
      launch.cwd = std::move(part);
      first = false;
    } else {
      launch.args.push_back(std::move(part));
    }
    start = end + 1;
  }
  // An empty first text has no folder and is refused, e.g. bytes holding just one NUL.
  if (launch.cwd.empty()) return std::nullopt;
  return launch;
}

std::string ArgumentsJson(const std::vector<ustring>& args) {
  std::string json = "[";
  for (const ustring& arg : args) json += (json.size() > 1 ? "," : "") + JsonQuoteUtf8(Utf16ToUtf8(arg));
  return json + "]";
}

std::string SecondInstanceEventJson(const TLaunch& launch) {
  return "{\"event\":\"secondInstance\",\"args\":" + ArgumentsJson(launch.args) +
         ",\"cwd\":" + JsonQuoteUtf8(Utf16ToUtf8(launch.cwd)) + "}";
}

}  // namespace vantrel
