#include "tools/pack/default_icon.h"

#include <string>

namespace vantrel {
std::string DefaultIconBytes();  // made from the icon file by the build
}  // namespace vantrel

namespace vantrel::pack {

std::vector<uint8_t> DefaultIconFile() {
  const std::string bytes = DefaultIconBytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace vantrel::pack
