#pragma once
// What the host did and what the page did, one JSON object a line. Written
// out line by line as it goes (several processes may append to one file);
// kept in memory only when asked (native tests read it back).
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::standin {

class Transcript {
 public:
  void SetFile(std::string path);
  void KeepLines(bool keep);
  void Record(const std::string& jsonObject);
  std::vector<std::string> Lines() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  std::string path_;
  bool keep_ = false;
  std::vector<std::string> lines_;
};

}  // namespace vantrel::standin
