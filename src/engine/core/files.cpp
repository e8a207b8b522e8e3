/*
 * Renames without overwriting and reads files with a size limit, both reporting failure through a
 * result and a message in why. The rename asks the kernel first and falls back to look-then-rename
 * only where the flag is unsupported. The read opens first, checks the open descriptor, then fills
 * a bounded buffer.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pk::engine {

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
#else
  errno = ENOSYS;  // the browser's in-memory files: one page, nobody else renames there
#endif
  if (errno == EINVAL || errno == ENOSYS) {  // a file system without the flag
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as taken.
    if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found) {
      errno = EEXIST;
    } else if (std::rename(from.c_str(), to.c_str()) == 0) {
      return true;
    }
  }
  *why = std::strerror(errno);
  return false;
}

ReadResult readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string* text, std::string* why) {
  // Non-blocking, so opening a pipe returns at once and is turned away below.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return ReadResult::notRegular;
  }
  // The spare byte tells full from too large: with maxBytes 10, an 11-byte file fills all 11 and
  // is refused, while a 10-byte file stops at end of file.
  text->assign(maxBytes + 1, '\0');
  size_t got = 0;
  while (got < text->size()) {
    ssize_t n = ::read(fd, text->data() + got, text->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      ::close(fd);
      text->clear();
      return ReadResult::failed;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  text->resize(got);
  if (got > maxBytes) {
    *why = "larger than " + std::to_string(maxBytes) + " bytes";
    text->clear();
    return ReadResult::tooLarge;
  }
  return ReadResult::ok;
}

}  // namespace pk::engine
