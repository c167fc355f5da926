/*
 * Parses a bridge message from JSON once and gives commands typed readers over its members.
 * TBridgeMessage owns a Tree that holds the UTF-8 text and the rapidjson document parsed in place
 * over it. A rejected or failed parse leaves no tree, and Root() then throws EBridgeError.
 * TBridgeObject holds only a pointer to a value inside that tree, so the object and any
 * string_view it returns are valid only while the message lives. The free functions convert member
 * texts to numbers and Booleans, and find a call's uuid in raw text.
 */
#include "shared/bridge/bridge_members.h"

#include "shared/base/json_limits.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel {

namespace {
// UTF-8 inside: the parser keeps number texts correctly only in its
// narrow encoding.
using Document = rapidjson::Document;
using Value = rapidjson::Value;

// Every pointer given to TBridgeObject is the document or a member value of the tree, so this cast
// restores its real type.
const Value& AsValue(const void* value) { return *static_cast<const Value*>(value); }

std::string NameOf(const char16_t* name) { return Utf16ToUtf8(name); }

ustring TextOf(const Value& value, const char16_t* name) {
  // Numbers were parsed as strings, so the member 42 reads as "42". Objects and arrays fall
  // through to the throw.
  if (value.IsString()) return Utf8ToUtf16(std::string_view(value.GetString(), value.GetStringLength()));
  if (value.IsBool()) return value.GetBool() ? u"true" : u"false";
  if (value.IsNull()) return {};
  throw EBridgeError("Member \"" + NameOf(name) + "\" is not a text value");
}

ustring FoldAscii(ustring text) {
  for (auto& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}
}  // namespace

// text is declared first, so it is destroyed after document, whose strings point into it.
struct TBridgeMessage::Tree {
  std::string text;  // the message; strings of the tree point into it
  Document document;
};

TBridgeMessage::TBridgeMessage(const ustring& json) : TBridgeMessage(Utf16ToUtf8(json)) {}

TBridgeMessage::TBridgeMessage(std::string utf8Json) : tree_(std::make_unique<Tree>()) {
  tree_->text = std::move(utf8Json);
  // A raw NUL is never valid JSON; the in-place parser would take it for the end.
  if (std::memchr(tree_->text.data(), 0, tree_->text.size())) {
    // Leaving no tree makes Root() throw problem_.
    tree_.reset();
    return;
  }
  ReplaceLoneSurrogateEscapes(tree_->text);
  if (JsonDepth(tree_->text) > kMaxJsonDepth) {
    problem_ = "The message is nested deeper than 1000 levels";
    tree_.reset();
    return;
  }
  // Numbers stay strings, so their literal text is what commands read.
  // Iterative: a deeply nested message must not exhaust the stack.
  // In place: decoded strings overwrite their own escapes.
  tree_->document.ParseInsitu<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(
      tree_->text.data());
  // A parse error likewise leaves no tree, so Root() throws.
  if (tree_->document.HasParseError()) tree_.reset();
}

TBridgeMessage::~TBridgeMessage() = default;

TBridgeObject TBridgeMessage::Root() const {
  if (!tree_) throw EBridgeError(problem_);
  // A JSON array or a scalar parses without error but is refused here.
  if (!tree_->document.IsObject()) throw EBridgeError("The message is not a JSON object");
  return TBridgeObject(&tree_->document);
}

const void* TBridgeObject::Member(const char16_t* name) const {
  const Value& object = AsValue(value_);
  // FindMember gives the first member of that name; names match exactly.
  const std::string key = Utf16ToUtf8(name);
  // StringRef does not copy, so key must stay alive through the lookup, which it does within this
  // call.
  const auto found = object.FindMember(Value(rapidjson::StringRef(key.c_str(), key.size())));
  return found == object.MemberEnd() ? nullptr : &found->value;
}

ustring TBridgeObject::ReadOptionalText(const char16_t* name, const ustring& defaultValue) const {
  const void* member = Member(name);
  // A null counts as absent, so {"title": null} gives the default.
  if (!member || AsValue(member).IsNull()) return defaultValue;
  return TextOf(AsValue(member), name);
}

ustring TBridgeObject::ReadRequiredText(const char16_t* name) const {
  const void* member = Member(name);
  // Only absence throws here; a present null passes and reads as empty text.
  if (!member) throw EBridgeError("Member \"" + NameOf(name) + "\" is missing");
  return TextOf(AsValue(member), name);
}

TBridgeObject TBridgeObject::ReadRequiredObject(const char16_t* name) const {
  const void* member = Member(name);
  if (!member) throw EBridgeError("Member \"" + NameOf(name) + "\" is missing");
  if (!AsValue(member).IsObject()) throw EBridgeError("Member \"" + NameOf(name) + "\" is not an object");
  return TBridgeObject(member);
}

std::string_view TBridgeObject::ReadOptionalUtf8(const char16_t* name) const {
  const void* member = Member(name);
  if (!member || AsValue(member).IsNull()) return {};
  const Value& value = AsValue(member);
  // The view points into the tree's text, where the string was decoded in place. It is valid while
  // the message lives, and the "true"/"false" literals are static.
  if (value.IsString()) return std::string_view(value.GetString(), value.GetStringLength());
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  throw EBridgeError("Member \"" + NameOf(name) + "\" is not a text value");
}

bool TBridgeObject::ReadOptionalBoolean(const char16_t* name, bool defaultValue) const {
  const void* member = Member(name);
  if (!member || AsValue(member).IsNull()) return defaultValue;
  const Value& value = AsValue(member);
  if (value.IsBool()) return value.GetBool();
  if (value.IsString()) {
    // Numbers also arrive here as strings, so 0 reads as false, while "TRUE" and "1.5" read as
    // true.
    if (auto converted = BridgeTextToBoolean(TextOf(value, name))) return *converted;
    throw EBridgeError("Member \"" + NameOf(name) + "\" is not a Boolean value");
  }
  throw EBridgeError("Member \"" + NameOf(name) + "\" is not a Boolean value");
}

std::optional<ustring> FindCallUuid(std::string_view text) {
  static constexpr std::string_view kKey = "\"uuid\"";
  // Scans the raw text and needs no parsed tree. When a candidate fails, the search resumes one
  // character after it.
  for (size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
    size_t i = at + kKey.size();
    const auto skipSpace = [&] {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    skipSpace();
    // The post-increment steps past the colon once it is found.
    if (i >= text.size() || text[i++] != ':') continue;
    skipSpace();
    if (i >= text.size() || text[i++] != '"') continue;
    const size_t start = i;
    // Accepts 1 to 128 letters, digits, "-" or "_". At 129 characters the loop stops, the check
    // below fails, and the search moves on.
    while (i < text.size() && i - start <= 128 &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_'))
      ++i;
    // For "uuid" : "a1-b2" the result is u"a1-b2". For "uuid":"a b" the scan stops at the space,
    // finds no closing quote, and skips that occurrence.
    if (i < text.size() && text[i] == '"' && i > start && i - start <= 128)
      return Utf8ToUtf16(text.substr(start, i - start));
  }
  return std::nullopt;
}

std::optional<int32_t> BridgeTextToInt32(const ustring& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Empty text and a sign alone, such as "-", give nothing; "+5" gives 5 and "007" gives 7.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // Stopping once past 2147483648, the magnitude of INT32_MIN, keeps the int64 from overflowing
    // however many digits follow.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  // "-2147483648" passes because the negated value is INT32_MIN, while "2147483648" fails here.
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<bool> BridgeTextToBoolean(const ustring& text) {
  const ustring folded = FoldAscii(text);
  if (folded == u"true") return true;
  if (folded == u"false") return false;
  const std::string narrow = Utf16ToUtf8(text);
  // Only digits, signs, a point and exponent letters reach strtod, so "inf", "nan", hexadecimal
  // and spaces are refused.
  if (narrow.empty() || narrow.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(narrow.c_str(), &end);
  // strtod must consume the whole text, so "1-" and "." give nothing.
  if (end != narrow.c_str() + narrow.size() || std::isnan(number)) return std::nullopt;
  // "0" and "-0.0" give false; "2" and "1e3" give true.
  return number != 0;
}

}  // namespace vantrel
