/*
 * Converts the update journal to and from JSON, and to the summary the page reads. kStateNames is
 * the one table linking states to stored names, used for both writing and parsing. Parsing leaves
 * defaults for missing or mistyped fields, while writing always emits every field.
 */
#include "shared/update/update_journal.h"

#include <rapidjson/document.h>

#include "shared/base/json_quote.h"

namespace vantrel {

namespace {
struct TStateName {
  TUpdateState state;
  const char* name;
};
// A state without a row here is written as "none" and can never be parsed back.
constexpr TStateName kStateNames[] = {
    {TUpdateState::None, "none"},
    {TUpdateState::Pending, "pending"},
    {TUpdateState::HandOff, "handOff"},
    {TUpdateState::Trial, "trial"},
    {TUpdateState::RollBack, "rollBack"},
    {TUpdateState::Done, "done"},
    {TUpdateState::RolledBack, "rolledBack"},
    {TUpdateState::Failed, "failed"},
};

std::string Text(const rapidjson::Value& root, const char* name) {
  const auto member = root.FindMember(name);
  // A missing or non-string member reads as empty, so absent paths and versions default to empty.
  if (member == root.MemberEnd() || !member->value.IsString()) return {};
  return std::string(member->value.GetString(), member->value.GetStringLength());
}
}  // namespace

const char* UpdateStateName(TUpdateState state) {
  for (const TStateName& entry : kStateNames)
    if (entry.state == state) return entry.name;
  return "none";
}

std::optional<TUpdateJournal> ParseUpdateJournal(const std::string& json) {
  // A record over 64 KiB counts as unreadable, the same as a torn file.
  if (json.size() > 64 * 1024) return std::nullopt;
  rapidjson::Document root;
  // Iterative parsing keeps deeply nested input off the stack.
  root.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (root.HasParseError() || !root.IsObject()) return std::nullopt;
  TUpdateJournal journal;
  const std::string state = Text(root, "state");
  bool known = false;
  for (const TStateName& entry : kStateNames) {
    if (state != entry.name) continue;
    journal.state = entry.state;
    known = true;
  }
  // An absent or unknown state makes the whole record unreadable, because names compare exactly:
  // "Trial" does not match "trial".
  if (!known) return std::nullopt;
  journal.version = Text(root, "version");
  journal.fromVersion = Text(root, "fromVersion");
  journal.program = Text(root, "program");
  journal.candidate = Text(root, "candidate");
  journal.backup = Text(root, "backup");
  journal.candidateSha256 = Text(root, "candidateSha256");
  journal.reason = Text(root, "reason");
  const auto pid = root.FindMember("waitPid");
  // waitPid stays 0 unless the member is an unsigned 32-bit number, and the startup code waits for
  // no process when it is 0.
  if (pid != root.MemberEnd() && pid->value.IsUint()) journal.waitPid = pid->value.GetUint();
  const auto started = root.FindMember("started");
  // started is true only for a JSON true; any other value, or none, gives false.
  journal.started = started != root.MemberEnd() && started->value.IsBool() && started->value.GetBool();
  return journal;
}

std::string FormatUpdateJournal(const TUpdateJournal& journal) {
  // Field names match the ones ParseUpdateJournal looks up, and strings go through JsonQuoteUtf8.
  return std::string("{\"state\": \"") + UpdateStateName(journal.state) +
         "\",\n \"version\": " + JsonQuoteUtf8(journal.version) +
         ",\n \"fromVersion\": " + JsonQuoteUtf8(journal.fromVersion) +
         ",\n \"program\": " + JsonQuoteUtf8(journal.program) +
         ",\n \"candidate\": " + JsonQuoteUtf8(journal.candidate) + ",\n \"backup\": " + JsonQuoteUtf8(journal.backup) +
         ",\n \"candidateSha256\": " + JsonQuoteUtf8(journal.candidateSha256) +
         ",\n \"waitPid\": " + std::to_string(journal.waitPid) +
         ",\n \"started\": " + (journal.started ? "true" : "false") +
         ",\n \"reason\": " + JsonQuoteUtf8(journal.reason) + "}\n";
}

std::string LastUpdateResultJson(const TUpdateJournal& journal) {
  const char* status = "none";
  // The eight states fold into five statuses: Trial already counts as updated, and RollBack as
  // rolledBack before the old program is back.
  switch (journal.state) {
    case TUpdateState::None:
      return "{\"status\":\"none\"}";
    case TUpdateState::Pending:
    case TUpdateState::HandOff:
      status = "pending";
      break;
    case TUpdateState::Trial:
    case TUpdateState::Done:
      status = "updated";
      break;
    case TUpdateState::RollBack:
    case TUpdateState::RolledBack:
      status = "rolledBack";
      break;
    case TUpdateState::Failed:
      status = "failed";
      break;
  }
  std::string json = std::string("{\"status\":\"") + status + "\",\"version\":" + JsonQuoteUtf8(journal.version) +
                     ",\"previousVersion\":" + JsonQuoteUtf8(journal.fromVersion);
  if (!journal.reason.empty()) json += ",\"reason\":" + JsonQuoteUtf8(journal.reason);
  return json + "}";
}

}  // namespace vantrel
