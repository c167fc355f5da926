/*
 * Stores transcript lines under one mutex. Each Record keeps the line in memory when asked and
 * appends it to the file when a path is set, so concurrent records arrive whole and in the same
 * order in both.
 */
#include "engines/standin/transcript.h"

#include "engines/standin/system.h"

namespace vantrel::standin {

void Transcript::SetFile(std::string path) {
  std::lock_guard<std::mutex> guard(lock_);
  path_ = std::move(path);
}

void Transcript::KeepLines(bool keep) {
  std::lock_guard<std::mutex> guard(lock_);
  keep_ = keep;
}

void Transcript::Record(const std::string& jsonObject) {
  std::lock_guard<std::mutex> guard(lock_);
  if (keep_) lines_.push_back(jsonObject);
  if (!path_.empty()) AppendLine(path_, jsonObject);
}

std::vector<std::string> Transcript::Lines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

void Transcript::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}

}  // namespace vantrel::standin
