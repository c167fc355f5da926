/*
 * Finds the folder for private runtime files: $XDG_RUNTIME_DIR when it is an absolute path and
 * passes OwnClosedFolder, else /tmp/vantrel-<uid>, created with mode 0700 and then checked the
 * same way.
 */
#include "platform/posix/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shared/base/errors.h"

namespace vantrel::posix {

namespace {
// A folder that is this user's and closed to everyone else (not a link).
bool OwnClosedFolder(const std::string& path) {
  struct stat info {};
  // lstat reports a symbolic link as itself, so a link fails S_ISDIR. Masking with 077 keeps the
  // group and other bits: 0700 passes, 0755 fails.
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}
}  // namespace

std::string PrivateRuntimeFolder() {
  const char* session = std::getenv("XDG_RUNTIME_DIR");
  if (session && *session == '/' && OwnClosedFolder(session)) return session;
  const std::string own = "/tmp/vantrel-" + std::to_string(getuid());
  // EEXIST is accepted here; the check below decides whether that existing folder can be used.
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) throw EVantrelError("The folder " + own + " cannot be made");
  if (!OwnClosedFolder(own))
    throw EVantrelError("The folder " + own + " belongs to someone else or is open to others: remove it");
  return own;
}

}  // namespace vantrel::posix
