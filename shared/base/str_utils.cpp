/*
 * Stateless text helpers for paths, URLs, JSON, markup, lists, JavaScript quoting and search.
 * Several are built from others: ListItems, GetJavascriptArrayFromMultilineString and
 * GetUrlArguments split with ExplodeStrings, the quoting pairs chain ReplaceAll, and
 * QuoteArguments adds to QuoteJavascript. StartsWithLower folds only the path with FoldCase, so
 * the prefixes given to it must already be lower-case.
 */
#include "shared/base/str_utils.h"

#include <cstdio>
#include <random>
#include <regex>

#include "shared/base/text_file.h"

namespace vantrel {

namespace {
bool StartsWithLower(ustring_view path, ustring_view prefix) {
  return path.size() >= prefix.size() && FoldCase(path.substr(0, prefix.size())) == prefix;
}

bool IsWordCharacter(char16_t c) {
  // Every code unit from U+00C0 on counts as a word character, so accented letters do not end a
  // word.
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0xC0;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

ustring PathFileName(const ustring& path) {
  // ':' also cuts, so "C:file.txt" gives "file.txt" and PathFolder gives "C:".
  const size_t cut = path.find_last_of(u"\\/:");
  return cut == ustring::npos ? path : path.substr(cut + 1);
}

ustring PathFolder(const ustring& path) {
  const size_t cut = path.find_last_of(u"\\/:");
  // The folder keeps its separator: "a\b.txt" gives "a\"; a bare name gives an empty folder.
  return cut == ustring::npos ? ustring() : path.substr(0, cut + 1);
}

ustring PathWithSeparator(const ustring& path) {
#ifdef _WIN32
  constexpr char16_t kSeparator = u'\\';
#else
  constexpr char16_t kSeparator = u'/';
#endif
  // The platform's separator is added only when neither slash already ends the path; an empty path
  // gives just the separator.
  return !path.empty() && (path.back() == u'\\' || path.back() == u'/') ? path : path + kSeparator;
}

ustring PercentDecodeUtf8(ustring_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must exist: a "%" in the last two positions is copied as it is.
    if (text[i] == u'%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Bytes gather before conversion, so "%C3%A9" becomes one character, not two.
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes += Utf16ToUtf8(text.substr(i, 1));
  }
  return Utf8ToUtf16(bytes);
}

namespace {
template <typename Text, typename View>
Text ReplaceEvery(View text, View from, View to) {
  Text out;
  size_t start = 0;
  // The search resumes after each match, so replacements never overlap: "aaa" with "aa" to "b"
  // gives "ba".
  for (size_t at; (at = text.find(from, start)) != View::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}
}  // namespace

ustring ReplaceAll(ustring_view text, ustring_view from, ustring_view to) {
  return ReplaceEvery<ustring>(text, from, to);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceEvery<std::string>(text, from, to);
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Quotation mark, backslash and slash escaped; \b \t \n \f \r; other code
// units below U+0020 and every unit from U+20AC on as \u with upper-case hex.
ustring TStrUtils::StringToJsonString(ustring_view value) {
  ustring out;
  out.reserve(value.size() + 2);
  out.push_back(u'"');
  for (const char16_t c : value) {
    switch (c) {
      case u'"':
        out += u"\\\"";
        break;
      case u'\\':
        out += u"\\\\";
        break;
      case u'/':
        out += u"\\/";
        break;
      case 0x08:
        out += u"\\b";
        break;
      case 0x09:
        out += u"\\t";
        break;
      case 0x0A:
        out += u"\\n";
        break;
      case 0x0C:
        out += u"\\f";
        break;
      case 0x0D:
        out += u"\\r";
        break;
      default:
        if (c < 0x20 || c >= 0x20AC) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
          out += U(escape);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back(u'"');
  return out;
}

TArrayStrings TStrUtils::ExplodeStrings(ustring_view Separator, ustring_view Value) {
  TArrayStrings parts;
  // An empty separator gives the whole value as one part.
  if (Separator.empty()) return {ustring(Value)};
  size_t start = 0;
  for (size_t at; (at = Value.find(Separator, start)) != ustring_view::npos; start = at + Separator.size()) {
    parts.emplace_back(Value.substr(start, at - start));
  }
  // The text after the last separator is always a part, so "a,b," splits into "a", "b" and an
  // empty part, and empty input gives one empty part.
  parts.emplace_back(Value.substr(start));
  return parts;
}

TArrayStrings TStrUtils::ListItems(ustring_view Separator, ustring_view Value) {
  TArrayStrings items;
  for (const ustring& part : ExplodeStrings(Separator, Value)) {
    const ustring_view trimmed = TrimControls(part);
    if (!trimmed.empty()) items.emplace_back(trimmed);
  }
  return items;
}

ustring TStrUtils::ImplodeStrings(ustring_view Separator, const TArrayStrings& ArrayString) {
  ustring out;
  for (size_t i = 0; i < ArrayString.size(); ++i) {
    if (i) out.append(Separator);
    out += ArrayString[i];
  }
  return out;
}

ustring TStrUtils::GetJavascriptArrayFromMultilineString(ustring_view Value) {
  TArrayStrings items;
  for (const ustring& line : ExplodeStrings(u"\n", Value)) {
    // Empty lines are dropped before trimming, so a line that trims to nothing still adds an empty
    // item "".
    if (line.empty()) continue;
    items.push_back(u"\"" + QuoteJavascript(TrimControls(line)) + u"\"");
  }
  return ImplodeStrings(u", ", items);
}

ustring TStrUtils::QuoteJavascript(ustring_view Value) {
  return ReplaceAll(ReplaceAll(Value, u"'", u"\\x27"), u"\"", u"\\x22");
}

ustring TStrUtils::UnquoteJavascript(ustring_view Value) {
  return ReplaceAll(ReplaceAll(Value, u"\\x27", u"'"), u"\\x22", u"\"");
}

ustring TStrUtils::QuoteArguments(ustring_view Value) {
  // Adds ':' and '|' escapes on top of the JavaScript ones: "a:b|c" gives "a\x3ab\x7cc".
  return ReplaceAll(ReplaceAll(QuoteJavascript(Value), u":", u"\\x3a"), u"|", u"\\x7c");
}

ustring TStrUtils::UnquoteArguments(ustring_view Value) {
  return ReplaceAll(ReplaceAll(UnquoteJavascript(Value), u"\\x3a", u":"), u"\\x7c", u"|");
}

ustring TStrUtils::Capitalize(ustring_view Value) {
  ustring out(Value);
  // Only an ASCII lower-case first letter changes; 32 is the distance from 'a' to 'A'.
  if (!out.empty() && out[0] >= u'a' && out[0] <= u'z') out[0] = static_cast<char16_t>(out[0] - 32);
  return out;
}

ustring TStrUtils::GetRandomString(int ALength, ustring_view ACharSequence) {
  // One generator, seeded once, serves every call.
  static std::mt19937 generator{std::random_device{}()};
  ustring out;
  if (ACharSequence.empty()) return out;
  std::uniform_int_distribution<size_t> pick(0, ACharSequence.size() - 1);
  // A zero or negative length gives an empty string.
  for (int i = 0; i < ALength; ++i) out.push_back(ACharSequence[pick(generator)]);
  return out;
}

ustring TStrUtils::GetControlRandomSuffix(ustring_view Name) {
  // "btn" gives "btn-" followed by ten random lower-case letters or digits.
  return ustring(Name) + u"-" + GetRandomString(10, u"abcdefghijklmnopqrstuvwxyz1234567890");
}

void TStrUtils::GetUrlArguments(ustring_view URL, std::vector<ustring>& Arguments) {
  Arguments.clear();
  const size_t question = URL.find(u'?');
  if (question == ustring_view::npos) return;
  ustring_view query = URL.substr(question + 1);
  const size_t hash = query.find(u'#');
  if (hash != ustring_view::npos) query = query.substr(0, hash);
  if (query.empty()) return;
  for (const ustring& item : ExplodeStrings(u"&", query)) {
    // '+' becomes a space before percent decoding, so a written "%2B" stays a plus sign.
    Arguments.push_back(PercentDecodeUtf8(ReplaceAll(item, u"+", u" ")));
  }
}

bool TStrUtils::SubStringExists(ustring_view AString, ustring_view ASubString, TStringSearchOptions ASearchOptions) {
  // Without soDown the search never matches; an empty needle or one longer than the text never
  // matches either.
  if (!(ASearchOptions & soDown) || ASubString.empty() || ASubString.size() > AString.size()) return false;
  const bool matchCase = ASearchOptions & soMatchCase;
  const ustring text = matchCase ? ustring(AString) : FoldCase(AString);
  const ustring needle = matchCase ? ustring(ASubString) : FoldCase(ASubString);
  // Stepping one unit on also tries overlapping occurrences, since one that fails the whole-word
  // test may be followed by one that passes.
  for (size_t at = text.find(needle); at != ustring::npos; at = text.find(needle, at + 1)) {
    if (!(ASearchOptions & soWholeWord)) return true;
    const bool startOk = at == 0 || !IsWordCharacter(text[at - 1]);
    const size_t end = at + needle.size();
    const bool endOk = end == text.size() || !IsWordCharacter(text[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

ustring TStrUtils::AddLeadingZeroes(int Number, int Length) {
  char text[64];
  // The precision pads with zeros to at least Length digits: (7, 3) gives "007", (-5, 3) gives
  // "-005", and (1234, 2) keeps "1234".
  std::snprintf(text, sizeof text, "%.*d", Length, Number);
  return U(text);
}

void TStrUtils::StrToResolution(ustring_view Value, int& Width, int& Height) {
  Width = -1;
  Height = -1;
  // The first "NxM" anywhere matches: "size 1920x1080px" gives 1920 and 1080; no match leaves both
  // at -1.
  static const std::regex pattern("([0-9]+)x([0-9]+)");
  const std::string text = Utf16ToUtf8(Value);
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return;
  try {
    Width = std::stoi(match[1].str());
    Height = std::stoi(match[2].str());
  } catch (const std::exception&) {  // out of range
    Width = -1;
    Height = -1;
  }
}

ustring TStrUtils::RepeatString(ustring_view Value, uint32_t Count) {
  ustring out;
  out.reserve(Value.size() * Count);
  for (uint32_t i = 0; i < Count; ++i) out.append(Value);
  return out;
}

bool TStrUtils::FilePathIsHttpUrl(ustring_view Path) {
  return StartsWithLower(Path, u"http://") || StartsWithLower(Path, u"https://");
}
bool TStrUtils::FilePathIsAppRelative(ustring_view Path) { return StartsWithLower(Path, u"app/files/"); }
bool TStrUtils::FilePathIsPluginRelative(ustring_view Path) { return StartsWithLower(Path, u"app/plugins/"); }

}  // namespace vantrel
