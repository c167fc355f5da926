#pragma once
// What a Linux desktop needs to know of an app: its .desktop entry (name,
// program, icon, the link schemes and file types it opens) and the
// shared-mime-info description of its file types. Used for a user's own
// registration and for a Debian package alike.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/config/shell_registration.h"

namespace vantrel {

// The packer's entry of a Linux program's package that holds the app's icon
// as a PNG image: the window's icon, and the icon `--register` installs.
inline constexpr char kDesktopIconEntry[] = "vtl-icon.png";

// The size folder of the icon theme a PNG image belongs in ("256x256"), from
// its header; empty when the bytes are not a PNG image.
std::string PngSizeFolder(const std::vector<uint8_t>& png);

// The name of the app's .desktop file: its identifier (a reverse domain
// name, as desktops expect of an entry's name).
std::string DesktopFileName(const ustring& appId);

// The type a file type of the app is known by: "application/x-<id>-<ext>".
std::string FileTypeMimeType(const ustring& appId, const ustring& fileType);

// The .desktop entry that starts `app.programPath` with the link or file
// the desktop opens with it; `iconName` names an icon of the icon theme (or
// a full path), empty for none.
std::string DesktopEntryText(const TShellApp& app, const std::string& iconName);

// The shared-mime-info package of the app's file types; empty without any.
std::string MimeInfoXml(const TShellApp& app);

// `text` quoted as one argument of a .desktop entry's Exec key.
std::string DesktopExecArgument(const std::string& text);

}  // namespace vantrel
