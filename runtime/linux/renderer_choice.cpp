#include "runtime/linux/renderer_choice.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel {

namespace {
// A GPU render node this user may open (/dev/dri/renderD128, ...).
bool HasRenderNode() {
  DIR* folder = opendir("/dev/dri");
  if (!folder) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    if (access(("/dev/dri/" + std::string(entry->d_name)).c_str(), R_OK | W_OK) == 0) found = true;
  }
  closedir(folder);
  return found;
}

// NVIDIA's own driver, where the DMA-BUF path is known to paint nothing.
bool ProprietaryNvidiaDriver() { return access("/proc/driver/nvidia/version", F_OK) == 0; }
}  // namespace

void ChooseRenderer() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
  const char* forced = std::getenv("VANTREL_RENDERER");
  const std::string choice = forced ? forced : "";
  if (choice == "gpu") return;
  if (choice == "software") {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    return;
  }
  if (!HasRenderNode() || ProprietaryNvidiaDriver()) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
}

}  // namespace vantrel
