#pragma once
// The square images of a Windows icon file as PNG files, for the desktop's
// icon theme: PNG images as they are, 32-bit images converted.
#include <cstdint>
#include <map>
#include <vector>

namespace vantrel::pack {

// By size in pixels; images of other depths are left out. Throws EIconError
// for a file that is no icon file.
std::map<int, std::vector<uint8_t>> IconImagesAsPng(const std::vector<uint8_t>& iconFile);

// A PNG file of `width` x `height` RGBA pixels, rows top to bottom.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace vantrel::pack
