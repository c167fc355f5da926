/*
 * Rebuilds the program's icon as a standalone .ico file from its PE resources. The first icon
 * group (resource type 14) lists its images by id, and each id is matched to an icon image
 * resource (type 3). The output is a 6-byte header, one 16-byte directory entry per image found,
 * then the images' bytes in the same order. Group entries whose image is missing are left out.
 */
#include "tools/pack/program_icon.h"

#include "shared/pe/pe_resources.h"
#include "tools/pack/file_bytes.h"

namespace vantrel::pack {

namespace {
// Numeric resource types for an icon image and an icon group.
constexpr uint16_t kIconImage = 3, kIconGroup = 14;
constexpr size_t kGroupHeader = 6, kGroupEntry = 14, kFileEntry = 16;

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
}  // namespace

std::vector<uint8_t> ProgramIconFile(const std::string& exePath) {
  const std::vector<TPeResource> resources = ReadPeResources(ReadFileBytes(exePath));
  const TPeResource* group = nullptr;
  for (const TPeResource& resource : resources) {
    if (resource.typeName.empty() && resource.typeId == kIconGroup) {
      group = &resource;
      break;
    }
  }
  if (!group || group->data.size() < kGroupHeader) return {};
  const std::vector<uint8_t>& data = group->data;
  // The count from the group header's bytes 4–5 is capped by what the data holds: 48 bytes allow
  // (48 − 6) / 14 = 3 entries even if the header says 5.
  const size_t count = std::min<size_t>(data[4] | (data[5] << 8), (data.size() - kGroupHeader) / kGroupEntry);
  // Each group entry: the 12 directory bytes of an icon file, then the image's id.
  std::vector<std::pair<const uint8_t*, const std::vector<uint8_t>*>> images;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data.data() + kGroupHeader + i * kGroupEntry;
    const uint16_t id = static_cast<uint16_t>(entry[12] | (entry[13] << 8));
    for (const TPeResource& resource : resources) {
      if (resource.typeName.empty() && resource.typeId == kIconImage && resource.name.empty() &&
          resource.nameId == id) {
        images.emplace_back(entry, &resource.data);
        break;
      }
    }
  }
  if (images.empty()) return {};
  std::vector<uint8_t> file;
  // Icon file header: reserved 0, type 1 (icon), then the image count.
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint16_t>(images.size()));
  // Images start right after the header and directory, so with two images the first is at 6 + 2 ×
  // 16 = 38.
  uint32_t offset = static_cast<uint32_t>(kGroupHeader + images.size() * kFileEntry);
  for (const auto& [entry, image] : images) {
    file.insert(file.end(), entry, entry + 8);  // width, height, colours, reserved, planes, bits
    // The size written is the image's actual length, not the one recorded in the group entry.
    Put32(file, static_cast<uint32_t>(image->size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(image->size());
  }
  for (const auto& [entry, image] : images) file.insert(file.end(), image->begin(), image->end());
  return file;
}

}  // namespace vantrel::pack
