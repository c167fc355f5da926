/*
 * Makes the icon and version edits on an in-memory image. ReadPeResources reads every resource
 * into a vector of TPeResource, the edits change that vector, and ReplacePeResources writes it
 * into a copy of the image. The copy replaces `exe` only after ReplacePeResources returns, so a
 * throw leaves the caller's bytes untouched. Put gives each resource a unique type, name and
 * language, replacing an equal one or appending.
 */
#include "shared/pe/exe_resource_edits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/pe/icon_file.h"
#include "shared/pe/pe_resources.h"

namespace vantrel {

namespace {
constexpr uint16_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kLanguage1033 = 0x0409;

// An empty typeName means a numeric type. Names match with letter case ignored.
bool IsNamed(const TPeResource& r, uint16_t type, const std::u16string& name) {
  return r.typeName.empty() && r.typeId == type && SameTextIgnoringCase(r.name, name);
}
bool IsNumbered(const TPeResource& r, uint16_t type, uint16_t id) {
  return r.typeName.empty() && r.typeId == type && r.name.empty() && r.nameId == id;
}

// Removes the first resource that matches (the one the first language names).
template <typename Match>
void RemoveFirst(std::vector<TPeResource>& resources, Match match) {
  // Only the first match is erased; copies of the resource in other languages stay.
  const auto found = std::find_if(resources.begin(), resources.end(), match);
  if (found != resources.end()) resources.erase(found);
}

// Adds or replaces the resource of the same type, name and language.
void Put(std::vector<TPeResource>& resources, TPeResource resource) {
  // Language is part of the identity, so the same id in another language is kept alongside.
  RemoveFirst(resources, [&](const TPeResource& r) {
    return r.typeName == resource.typeName && r.typeId == resource.typeId && r.name == resource.name &&
           r.nameId == resource.nameId && r.language == resource.language;
  });
  resources.push_back(std::move(resource));
}

const TVersionNode* Child(const TVersionNode& node, const std::u16string& key) {
  for (const auto& child : node.children)
    if (SameTextIgnoringCase(child.key, key)) return &child;
  return nullptr;
}
}  // namespace

void ChangeIconInImage(std::vector<uint8_t>& exe, const std::vector<uint8_t>& icon) {
  if (icon.size() > kMaxIconFileSize) throw EResourceError("Icon file is too large");
  const std::vector<TIconImageEntry> entries = ParseIconFile(icon);
  std::vector<TPeResource> resources = ReadPeResources(exe);
  const auto group = std::find_if(resources.begin(), resources.end(),
                                  [](const TPeResource& r) { return IsNamed(r, kGroupIcon, u"MAINICON"); });
  // Same messages as the Windows path, so callers see one set of errors.
  if (group == resources.end()) throw EResourceError("FindResource failed (1)");
  const TIconGroup old = ParseIconGroup(group->data.data(), group->data.size());
  // The old group is erased before its images, and each image it names is removed in its first
  // listed language only.
  resources.erase(group);
  for (const uint16_t id : old.IconIds)
    RemoveFirst(resources, [id](const TPeResource& r) { return IsNumbered(r, kIcon, id); });
  // New images take ids 1..n in icon-file order, so a three-image icon yields ids 1, 2 and 3. Put
  // overwrites any other 1033 icon that already uses one of these ids.
  for (size_t i = 0; i < entries.size(); ++i) {
    TPeResource image;
    image.typeId = kIcon;
    image.nameId = static_cast<uint16_t>(i + 1);
    image.language = kLanguage1033;
    const auto from = icon.begin() + entries[i].ImageOffset;
    image.data.assign(from, from + entries[i].BytesInImage);
    Put(resources, std::move(image));
  }
  TPeResource newGroup;
  newGroup.typeId = kGroupIcon;
  newGroup.name = u"MAINICON";
  newGroup.language = kLanguage1033;
  // The old group's reserved and type words carry over.
  newGroup.data = BuildIconGroup(old.Reserved, old.Type, entries);
  Put(resources, std::move(newGroup));
  std::vector<uint8_t> edited = exe;
  ReplacePeResources(edited, resources);
  exe = std::move(edited);
}

bool UpdateVersionInImage(std::vector<uint8_t>& exe, const TExeVersionTexts& texts) {
  std::vector<TPeResource> resources = ReadPeResources(exe);
  // As the system looks it up: the neutral block first, else the first one.
  const TPeResource* source = nullptr;
  for (const auto& r : resources)
    if (IsNumbered(r, kVersion, 1) && (!source || (r.language == 0 && source->language != 0))) source = &r;
  // Six bytes hold the block header: length, value length and type.
  if (!source || source->data.size() < 6) return false;
  std::vector<uint8_t> block = source->data;
  // The block is cut to its own length word and never grown. With 0x3A0 bytes of data and a length
  // of 0x39C, 0x39C bytes remain.
  block.resize(std::min<size_t>(block.size(), block[0] | (block[1] << 8)));
  TVersionNode root;
  try {
    root = ParseVersionBlock(block);
  } catch (const EVantrelError&) {
    return false;
  }

  const TVersionNode* variables = Child(root, u"VarFileInfo");
  const TVersionNode* translation = variables ? Child(*variables, u"Translation") : nullptr;
  const TVersionNode* strings = Child(root, u"StringFileInfo");
  // Translation holds 4-byte pairs of language and code page. Bytes 09 04 B0 04 format as the
  // table key "040904B0".
  for (size_t t = 0; translation && t + 4 <= translation->value.size(); t += 4) {
    const auto& v = translation->value;
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", v[t] | (v[t + 1] << 8), v[t + 2] | (v[t + 3] << 8));
    const TVersionNode* table = strings ? Child(*strings, Utf8ToUtf16(key)) : nullptr;
    if (!table) continue;
    for (const auto& [name, field] : VersionTextFields()) {
      const ustring* text = &(texts.*field);
      const TVersionNode* slot = Child(*table, name);
      // Only text values (type 1) are written; binary slots are passed over.
      if (!slot || slot->type != 1) continue;
      // valueLength counts UTF-16 units with the terminator, so a slot of 5 holds at most 4
      // characters. Returning here discards the partly edited copy.
      if (slot->valueLength == 0 || text->size() > slot->valueLength - 1u) return false;
      // The whole slot is zeroed, so a shorter text leaves no tail of the old one. Each unit is
      // then stored low byte first.
      std::fill(block.begin() + slot->valueOffset, block.begin() + slot->valueOffset + 2 * slot->valueLength, 0);
      for (size_t i = 0; i < text->size(); ++i) {
        block[slot->valueOffset + 2 * i] = static_cast<uint8_t>((*text)[i]);
        block[slot->valueOffset + 2 * i + 1] = static_cast<uint8_t>((*text)[i] >> 8);
      }
    }
  }
  // Put replaces only an existing neutral block; a block in another language stays beside the new
  // one.
  TPeResource neutral;
  neutral.typeId = kVersion;
  neutral.nameId = 1;
  neutral.language = 0;
  neutral.data = std::move(block);
  Put(resources, std::move(neutral));
  std::vector<uint8_t> edited = exe;
  ReplacePeResources(edited, resources);
  exe = std::move(edited);
  return true;
}

}  // namespace vantrel
