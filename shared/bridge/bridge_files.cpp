#include "shared/bridge/bridge_files.h"

#include <algorithm>
#include <cstdint>

namespace vantrel {

ustring ResolveBridgePath(const ustring& path, const ustring& appFolder) {
  // On Linux (the program's folder is a "/" path) a path is absolute when it
  // starts with "/", and relative ones may use either separator too.
  const bool posix = !appFolder.empty() && appFolder[0] == u'/';
  if (posix && !path.empty() && path[0] == u'/') return path;
  const bool drive = path.size() >= 2 && path[1] == u':';
  const bool network = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  if (!posix && (drive || network)) return path;
  ustring relative = path;
  for (auto& c : relative)
    if (c == (posix ? u'\\' : u'/')) c = posix ? u'/' : u'\\';
  return appFolder + relative;
}

bool IsPlainPagePath(const ustring& path) {
  const size_t prefix = path.compare(0, 4, u"\\\\?\\") == 0 ? 4 : 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c == u'\0' || c == u'*' || (c == u'?' && i >= prefix)) return false;
  }
  return true;
}

ustring FolderOfFilePath(const ustring& path) {
  const size_t last = path.find_last_of(u"\\/");
  return last == ustring::npos ? ustring() : path.substr(0, last);
}

namespace {
// Appends `text` as valid UTF-8: as it is when it is, else in blocks cut
// before a byte that starts a character, each read as UTF-16 and back
// (which writes U+FFFD for what is not UTF-8). A cut there ends no
// character early, so the blocks read as the whole would.
void AppendValidUtf8(std::string& out, std::string_view text) {
  constexpr size_t kBlock = 64 * 1024;
  while (!text.empty()) {
    size_t n = std::min(text.size(), kBlock);
    while (n < text.size() && n > 1 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    const std::string_view block = text.substr(0, n);
    if (IsValidUtf8(block)) {
      out.append(block);
    } else {
      out += Utf16ToUtf8(Utf8ToUtf16(block));
    }
    text.remove_prefix(n);
  }
}
}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValidUtf8(out, text);
  return out;
}

std::string TextFileBytes(const ustring& contents) {
  return TextFileBytes(std::string_view(Utf16ToUtf8(ustring_view(contents).substr(0, contents.find(u'\0')))));
}

std::string TextFileBytes(std::string_view utf8Contents) {
  const std::string_view text = utf8Contents.substr(0, utf8Contents.find('\0'));
  std::string bytes = "\xEF\xBB\xBF";
  // Room for the text and a few line ends: one allocation in the usual case.
  bytes.reserve(3 + text.size() + text.size() / 64 + 2);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    AppendValidUtf8(bytes, text.substr(start, end - start));
    bytes += "\r\n";
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n' && (start == end || text[start - 1] == '\r')) ++start;
  }
  return bytes;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    uint32_t value;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, value = c & 0x07;
    } else {
      return false;
    }
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::optional<ustring> DecodeTextFile(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return std::nullopt;
    ustring text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      const auto first = static_cast<unsigned char>(bytes[2 * i]),
                 second = static_cast<unsigned char>(bytes[2 * i + 1]);
      text[i] = static_cast<char16_t>(little ? (second << 8 | first) : (first << 8 | second));
    }
    return text;
  }
  if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (!IsValidUtf8(bytes)) return std::nullopt;
  return Utf8ToUtf16(bytes);
}

}  // namespace vantrel
