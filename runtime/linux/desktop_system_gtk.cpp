#include "runtime/linux/desktop_system_gtk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shared/config/desktop_entry.h"

namespace vantrel {

namespace {

std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string ExecLine(const std::vector<ustring>& args) {
  std::string line = DesktopExecArgument(ProgramPath());
  for (const ustring& arg : args) line += " " + DesktopExecArgument(Utf16ToUtf8(arg));
  return line;
}

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

std::string TGtkDesktopSystem::Unsupported(TDesktopFeature feature) {
  switch (feature) {
    case TDesktopFeature::Autostart:
      return {};
    case TDesktopFeature::Shortcuts: {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      if (wayland && *wayland) return "Global shortcuts are not available on Wayland";
      return "Global shortcuts are not available in the Linux program yet";
    }
    case TDesktopFeature::Tray:
      return "The tray icon is not available in the Linux program yet";
    case TDesktopFeature::Menu:
      return "Native menus are not available in the Linux program yet";
    case TDesktopFeature::Notifications:
      return "Notifications are not available in the Linux program yet";
  }
  return "Not available";
}

std::string TGtkDesktopSystem::EntryPath() const {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string folder = config && *config == '/' ? config : std::string(home ? home : "") + "/.config";
  return folder + "/autostart/" + DesktopFileName(appId_);
}

void TGtkDesktopSystem::EnableAutostart(const std::vector<ustring>& args) {
  const std::string path = EntryPath();
  MakeFolders(path);
  std::ostringstream entry;
  entry << "[Desktop Entry]\nType=Application\nName=" << Utf16ToUtf8(appName_) << "\nExec=" << ExecLine(args)
        << "\nX-GNOME-Autostart-enabled=true\n";
  // Written whole, then named: a session starting meanwhile reads the old one or the new one.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << entry.str();
    file.flush();
    if (!file) {
      std::remove(temporary.c_str());
      throw EDesktopRefused("The program cannot be set to start at login: " + path + " cannot be written");
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw EDesktopRefused("The program cannot be set to start at login: " + path + " cannot be written");
  }
}

void TGtkDesktopSystem::DisableAutostart() {
  const std::string path = EntryPath();
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    throw EDesktopRefused("The program's start at login cannot be removed: " + path);
}

bool TGtkDesktopSystem::AutostartEnabled() {
  // Only an entry that starts this program counts: a copy elsewhere has its own.
  std::ifstream file(EntryPath());
  const std::string program = "Exec=" + DesktopExecArgument(ProgramPath());
  for (std::string line; std::getline(file, line);)
    if (line.rfind(program, 0) == 0 && (line.size() == program.size() || line[program.size()] == ' ')) return true;
  return false;
}

}  // namespace vantrel
