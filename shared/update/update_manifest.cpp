#include "shared/update/update_manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "shared/base/base64.h"
#include "shared/base/str_utils.h"
#include "shared/config/update_config.h"
#include "shared/update/update_version.h"

namespace vantrel {

namespace {
using TJsonValue = rapidjson::Value;

// Because it is [[noreturn]], every check can end in a call to it in place of a throw.
[[noreturn]] void Refuse(const std::string& why) { throw EUpdateRefused("The update manifest " + why); }

// An absent optional member reads as empty, but a present member that is not a string is refused
// even when optional.
std::string Text(const TJsonValue& object, const char* name, bool required) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd()) {
    if (required) Refuse(std::string("has no \"") + name + "\"");
    return {};
  }
  if (!member->value.IsString()) Refuse(std::string("has a \"") + name + "\" that is not text");
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool IsSha256Hex(const std::string& text) {
  // Upper-case digits are refused because VerifyUpdateFile compares this text with Sha256Hex's
  // lower-case output.
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

TUpdateFile FileOf(const TJsonValue& root, const char* kind, bool isPackage) {
  const auto member = root.FindMember(kind);
  if (member == root.MemberEnd() || !member->value.IsObject()) Refuse(std::string("has no \"") + kind + "\" object");
  const TJsonValue& object = member->value;
  const std::string where = std::string(" of \"") + kind + "\"";
  TUpdateFile file;
  file.url = Text(object, "url", true);
  const std::string urlProblem = UpdateUrlProblem(Utf8ToUtf16(file.url));
  if (!urlProblem.empty()) Refuse("names a file" + where + " at \"" + file.url + "\": " + urlProblem);
  const auto size = object.FindMember("size");
  // A zero, negative, fractional or over-64-bit size fails either IsUint64 or the zero test.
  if (size == object.MemberEnd() || !size->value.IsUint64() || size->value.GetUint64() == 0)
    Refuse("has no size in bytes" + where);
  file.size = size->value.GetUint64();
  file.sha256 = Text(object, "sha256", true);
  if (!IsSha256Hex(file.sha256)) Refuse("has a \"sha256\"" + where + " that is not 64 lower-case hex digits");
  file.signature = Text(object, "signature", true);
  const auto signature = Base64Decode(file.signature);
  // Only the signature's shape is checked here; verification against the key happens in
  // UpdateSignatureHolds.
  if (!signature || signature->size() != kUpdateSignatureBytes)
    Refuse("has a \"signature\"" + where + " that is not the base64 of 64 bytes");
  // Only the package carries runtimeSha256, which ChooseUpdate matches against the running
  // runtime.
  if (isPackage) {
    file.runtimeSha256 = Text(object, "runtimeSha256", true);
    if (!IsSha256Hex(file.runtimeSha256))
      Refuse("has a \"runtimeSha256\"" + where + " that is not 64 lower-case hex digits");
  }
  return file;
}
}  // namespace

TUpdateManifest ParseUpdateManifest(std::string_view json) {
  if (json.size() > kMaxUpdateManifestBytes)
    Refuse("is larger than " + std::to_string(kMaxUpdateManifestBytes) + " bytes");
  rapidjson::Document document;
  // Iterative: a deeply nested text costs memory, never the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError())
    Refuse(std::string("is not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
           std::to_string(document.GetErrorOffset()));
  if (!document.IsObject()) Refuse("is not a JSON object");
  TUpdateManifest manifest;
  manifest.appId = Text(document, "appId", true);
  manifest.version = Text(document, "version", true);
  // The version must pass IsReleaseVersion so it can be compared with the running version.
  if (!IsReleaseVersion(manifest.version)) Refuse("has a version \"" + manifest.version + "\" that is no X.Y.Z");
  manifest.notes = Text(document, "notes", false);
  manifest.date = Text(document, "date", false);
  manifest.program = FileOf(document, "program", false);
  // A missing "package" leaves the field unset, but a present one that is not an object is
  // refused.
  if (document.HasMember("package")) manifest.package = FileOf(document, "package", true);
  return manifest;
}

}  // namespace vantrel
