/*
 * Adds or removes the app's per-user desktop integration under the XDG data folder: an icon in the
 * hicolor theme, a .desktop entry, a mime package for its file types, and its place among the
 * user's default handlers. ChangeDesktopRegistration first clears old icons, then writes or
 * deletes the files, then runs the desktop's cache tools. When registering, it also makes the app
 * the default for each link scheme and file type. Files are written under a ".partial" name and
 * renamed into place.
 */
#include "runtime/linux/desktop_registration.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "shared/base/errors.h"
#include "shared/config/desktop_entry.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {
// Runs a desktop tool and waits for it; a missing tool is skipped (the
// desktop then reads the files on its own, later).
void RunTool(std::vector<std::string> argv) {
  // g_spawn_sync needs a null-terminated char* array. The pointers stay valid because argv is
  // owned here and is not changed while the tool runs.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  // Neither the error nor the exit status is read, so a tool that fails to start counts the same
  // as an absent one.
  g_spawn_sync(nullptr, args.data(), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WriteBytes(const fs::path& path, const char* bytes, size_t size) {
  fs::create_directories(path.parent_path());
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes, static_cast<std::streamsize>(size));
    // Only a failed write throws. The target is then left untouched.
    if (!file.flush()) throw EVantrelError("Cannot write " + path.string());
  }
  // The rename swaps in the new content in one step.
  fs::rename(partial, path);
}

void WriteText(const fs::path& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

// The app's icon in the user's icon theme, one size folder: every size
// folder is looked through when it goes, whatever size the last one had.
void ForgetIcons(const fs::path& hicolor, const std::string& fileName) {
  std::error_code listing, removing;
  for (fs::directory_iterator folder(hicolor, listing), end; !listing && folder != end; folder.increment(listing))
    fs::remove(folder->path() / "apps" / fileName, removing);
}

// Takes the app out of the user's default handlers (~/.config/mimeapps.list).
void ForgetDefaults(const std::string& desktopFile) {
  const fs::path list = fs::path(g_get_user_config_dir()) / "mimeapps.list";
  std::ifstream in(list);
  // When there is no list, there are no defaults to forget.
  if (!in) return;
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    // Group headers and lines without '=' are copied unchanged.
    if (equals == std::string::npos || line[0] == '[') {
      kept << line << "\n";
      continue;
    }
    std::string handlers, rest = line.substr(equals + 1);
    // Splits the value at each ';' and keeps every handler except this app's. For
    // "text/plain=app.desktop;gedit.desktop;" with app.desktop removed, the line becomes
    // "text/plain=gedit.desktop;".
    for (size_t end; !rest.empty(); rest.erase(0, end == std::string::npos ? rest.size() : end + 1)) {
      end = rest.find(';');
      const std::string handler = rest.substr(0, end);
      if (!handler.empty() && handler != desktopFile) handlers += handler + ";";
    }
    // A type whose only handler was this app loses its whole line.
    if (!handlers.empty()) kept << line.substr(0, equals + 1) << handlers << "\n";
  }
  // The file is closed before WriteText renames a new file over it.
  in.close();
  WriteText(list, kept.str());
}
}  // namespace

void ChangeDesktopRegistration(const TShellApp& app, bool registering) {
  const fs::path data = g_get_user_data_dir();
  const std::string desktopFile = DesktopFileName(app.appId);
  const fs::path entry = data / "applications" / desktopFile;
  const fs::path mimeInfo = data / "mime" / "packages" / (Utf16ToUtf8(app.appId) + ".xml");
  const fs::path hicolor = data / "icons" / "hicolor";
  const std::string iconFile = Utf16ToUtf8(app.appId) + ".png";
  std::error_code ignored;
  // Icons are cleared whether registering or not, so an icon written at a new size leaves no copy
  // at the old size behind.
  ForgetIcons(hicolor, iconFile);
  if (registering) {
    // An empty size installs no icon, but the entry is still written.
    const std::string size = PngSizeFolder(app.iconPng);
    if (!size.empty())
      WriteBytes(hicolor / size / "apps" / iconFile, reinterpret_cast<const char*>(app.iconPng.data()),
                 app.iconPng.size());
    WriteText(entry, DesktopEntryText(app, Utf16ToUtf8(app.appId)));
    const std::string xml = MimeInfoXml(app);
    if (!xml.empty()) WriteText(mimeInfo, xml);
  } else {
    fs::remove(entry, ignored);
    fs::remove(mimeInfo, ignored);
    ForgetDefaults(desktopFile);
  }
  RunTool({"update-desktop-database", (data / "applications").string()});
  // The mime database is rebuilt only when file types were installed, or when unregistering has
  // just removed the package.
  if (!app.associations.fileTypes.empty() || !registering) RunTool({"update-mime-database", (data / "mime").string()});
  // Defaults are set only when registering. Unregistering has already edited mimeapps.list above.
  if (!registering) return;
  for (const ustring& scheme : app.associations.linkSchemes)
    RunTool({"xdg-mime", "default", desktopFile, "x-scheme-handler/" + Utf16ToUtf8(scheme)});
  for (const ustring& type : app.associations.fileTypes)
    RunTool({"xdg-mime", "default", desktopFile, FileTypeMimeType(app.appId, type)});
}

}  // namespace vantrel
