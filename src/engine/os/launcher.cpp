#include "engine/os/launcher.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace pk::engine {

bool launchUrl(const std::string& launcher, const std::string& url, int* pid) {
  *pid = -1;
#ifdef __EMSCRIPTEN__
  // The game's page stays; the address opens beside it.
  (void)launcher;
  EM_ASM(window.open(UTF8ToString($0), "_blank", "noopener"), url.c_str());
  return true;
#else
  std::string arg(url), prog(launcher);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  // The launcher's own chatter (a line per browser it tries) stays out of our log.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t child;
  int rc = posix_spawnp(&child, prog.c_str(), &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return false;
  *pid = child;
  return true;
#endif
}

std::optional<bool> launchEnded(int pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return std::nullopt;
  return r != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace pk::engine
