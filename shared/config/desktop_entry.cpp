/*
 * Builds the text a Linux desktop reads for one app: the .desktop entry, whose MimeType key lists
 * one x-scheme-handler type per link scheme and one application/x-<id>-<ext> type per file type,
 * and the shared-mime-info XML that ties those same types to file-name globs. Both texts take the
 * file types' names from FileTypeMimeType, so the two stay matched. PngSizeFolder reads an icon's
 * width and height to choose its icon-theme folder.
 */
#include "shared/config/desktop_entry.h"

#include <algorithm>
#include <iterator>

#include "shared/base/str_utils.h"

namespace vantrel {

namespace {
// A value of a .desktop key: no line breaks, backslashes written twice.
std::string KeyValue(const std::string& text) {
  // Line breaks would end the key early, so each becomes a space; "a\b" comes out as "a\\b".
  std::string value;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      value += ' ';
    } else if (c == '\\') {
      value += "\\\\";
    } else {
      value += c;
    }
  }
  return value;
}

}  // namespace

std::string PngSizeFolder(const std::vector<uint8_t>& png) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The signature, then the IHDR chunk: length, type, width and height.
  if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()) ||
      std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
    return {};
  // The IHDR chunk's width and height are big-endian 32-bit numbers at bytes 16 and 20; bytes 00
  // 00 01 00 give 256, so a 256 by 256 image gives "256x256".
  const auto word = [&](size_t at) {
    return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) | png[at + 3];
  };
  const uint32_t width = word(16), height = word(20);
  if (width == 0 || height == 0 || width > 1024 || height > 1024) return {};
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string DesktopFileName(const ustring& appId) { return Utf16ToUtf8(appId) + ".desktop"; }

std::string FileTypeMimeType(const ustring& appId, const ustring& fileType) {
  std::string extension = Utf16ToUtf8(fileType);
  // The leading dot is optional: ".notes" and "notes" with id org.example.notes both give
  // application/x-org.example.notes-notes.
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  return "application/x-" + Utf16ToUtf8(appId) + "-" + extension;
}

std::string DesktopExecArgument(const std::string& text) {
  // Inside double quotes the Exec key escapes ", `, $ and \ with a
  // backslash, and a literal percent sign is written twice.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return quoted + "\"";
}

std::string DesktopEntryText(const TShellApp& app, const std::string& iconName) {
  std::string mimeTypes;
  for (const ustring& scheme : app.associations.linkSchemes)
    mimeTypes += "x-scheme-handler/" + Utf16ToUtf8(scheme) + ";";
  for (const ustring& type : app.associations.fileTypes) mimeTypes += FileTypeMimeType(app.appId, type) + ";";
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + KeyValue(Utf16ToUtf8(app.appName)) + "\n";
  // %u: one link or file; a link scheme's address stays whole.
  text += "Exec=" + KeyValue(DesktopExecArgument(Utf16ToUtf8(app.programPath))) + " %u\n";
  if (!iconName.empty()) text += "Icon=" + KeyValue(iconName) + "\n";
  text += "Terminal=false\nStartupNotify=true\n";
  text += "StartupWMClass=" + KeyValue(Utf16ToUtf8(app.appId)) + "\n";
  if (!mimeTypes.empty()) text += "MimeType=" + mimeTypes + "\n";
  return text;
}

std::string MimeInfoXml(const TShellApp& app) {
  if (app.associations.fileTypes.empty()) return {};
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const ustring& type : app.associations.fileTypes) {
    xml += "  <mime-type type=\"" + EscapeMarkup(FileTypeMimeType(app.appId, type)) + "\">\n";
    xml += "    <comment>" + EscapeMarkup(Utf16ToUtf8(app.appName)) + " file</comment>\n";
    // A file type written with its dot, ".notes", gives the glob "*.notes".
    xml += "    <glob pattern=\"*" + EscapeMarkup(Utf16ToUtf8(type)) + "\"/>\n";
    xml += "  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

}  // namespace vantrel
