/*
 * Turns the square images of a Windows icon file into PNG files keyed by width. Each entry from
 * ParseIconFile is either a PNG already, copied as it is, or a 32-bit DIB that DibToRgba flips to
 * top-down RGBA and EncodePng wraps in a minimal PNG of IHDR, one zlib-compressed IDAT and IEND
 * chunks. A PNG replaces any earlier image of its size; a converted DIB only fills a size not yet
 * taken.
 */
#include "tools/pack/icon_png.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "shared/pe/icon_file.h"

namespace vantrel::pack {

namespace {
// Little-endian, as in the DIB header; the last byte is widened before shifting so bit 31 does not
// land in a signed int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void PutU32Big(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32Big(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the chunk type and data but not the length, as PNG requires.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32Big(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A 32-bit bottom-up DIB (the icon's image and its mask) as RGBA, top down.
bool DibToRgba(const uint8_t* dib, size_t size, int& width, int& height, std::vector<uint8_t>& rgba) {
  if (size < 40 || ReadU32(dib) < 40) return false;
  const uint32_t header = ReadU32(dib);
  width = static_cast<int32_t>(ReadU32(dib + 4));
  height = static_cast<int32_t>(ReadU32(dib + 8)) / 2;  // the mask doubles it
  const uint16_t bits = static_cast<uint16_t>(dib[14] | (dib[15] << 8));
  if (bits != 32 || width <= 0 || height <= 0 || width > 1024 || height > 1024) return false;
  const size_t row = static_cast<size_t>(width) * 4;
  // Requires the header plus height rows of width*4 bytes; the mask after them is never read. For
  // 32x32 that is 40 + 4096 bytes.
  if (header + row * static_cast<size_t>(height) > size) return false;
  rgba.resize(row * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = dib + header + row * static_cast<size_t>(height - 1 - y);
    uint8_t* to = rgba.data() + row * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
      // DIB pixels are stored B, G, R, A; this reorders them to R, G, B, A.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
  return true;
}
}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + static_cast<long>(row * static_cast<size_t>(y)),
               rgba.begin() + static_cast<long>(row * static_cast<size_t>(y + 1)));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  // Level 9 is zlib's strongest; raw holds height*(1 + width*4) bytes, e.g. 16x16 gives 1040.
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutU32Big(header, static_cast<uint32_t>(width));
  PutU32Big(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

std::map<int, std::vector<uint8_t>> IconImagesAsPng(const std::vector<uint8_t>& iconFile) {
  std::map<int, std::vector<uint8_t>> images;
  for (const TIconImageEntry& entry : ParseIconFile(iconFile)) {
    const uint8_t* image = iconFile.data() + entry.ImageOffset;
    const size_t size = entry.BytesInImage;
    if (size >= 24 && std::memcmp(image, "\x89PNG", 4) == 0) {
      // Big-endian values at offsets 16 and 20: the IHDR data after the 8-byte signature and the
      // chunk's 8-byte length and type.
      const int width = static_cast<int>((image[16] << 24) | (image[17] << 16) | (image[18] << 8) | image[19]);
      const int height = static_cast<int>((image[20] << 24) | (image[21] << 16) | (image[22] << 8) | image[23]);
      if (width == height && width > 0) images[width].assign(image, image + size);
      continue;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // A size already taken, by a PNG or an earlier DIB, keeps its image.
    if (DibToRgba(image, size, width, height, rgba) && width == height && !images.count(width))
      images[width] = EncodePng(width, height, rgba);
  }
  return images;
}

}  // namespace vantrel::pack
