/*
 * Finds external programs on the PATH and runs them on POSIX systems, waiting for each to end; on
 * Windows the two functions report nothing found and a failed run. FindOnPath yields the full path
 * RunTool needs as args[0], since posix_spawn does no PATH search.
 */
#include "tools/pack/external_tool.h"

#include <algorithm>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace vantrel::pack {

#ifndef _WIN32
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // start may equal the size, so a final empty segment is reached too; empty segments, as in
  // "/a::/b" or a trailing colon, are skipped by end > start. With "/a:/b" it tries /a/prog, then
  // /b/prog.
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Its word of success is ours to give; its errors go to our error output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#else
std::string FindOnPath(const std::string&) { return {}; }
int RunTool(const std::vector<std::string>&) { return -1; }
#endif

}  // namespace vantrel::pack
