/*
 * Takes a non-blocking exclusive flock on a directory and keeps its descriptor open, because the
 * lock lasts only as long as that does; Emscripten builds simply report it as held.
 */
#include "engine/store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pk::engine {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last handle releases the lock
}

FolderLock::Result FolderLock::take(const std::filesystem::path& dir) {
  if (held_) return Result::held;
#ifdef __EMSCRIPTEN__
  (void)dir;
  held_ = true;  // one page owns its in-memory folder
  return Result::held;
#else
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result::unavailable;
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Reads errno before close, which may overwrite it.
    bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Result::busy : Result::unavailable;
  }
  fd_ = fd;
  held_ = true;
  return Result::held;
#endif
}

}  // namespace pk::engine
