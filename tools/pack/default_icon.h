#pragma once
// The runtime's own icon (resources/icons/vantrel.ico), for installers of an
// app that names none.
#include <cstdint>
#include <vector>

namespace vantrel::pack {

std::vector<uint8_t> DefaultIconFile();

}  // namespace vantrel::pack
