/*
 * Renders a recording to text once, then claims the first free numbered name by creating the
 * .replay file exclusively. The store copy follows under the same base name, so the two stay
 * paired.
 */
#include "engine/app/bug_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "engine/store/store_copy.h"

namespace pk::engine {

namespace {

// Writes all of `bytes` to a new file that nothing held before; false with errno set.
bool writeNew(const std::filesystem::path& file, const std::string& bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no failure; the same remainder is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // Kept because close may overwrite errno, and the caller tells a taken name from a real failure
  // by it.
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  errno = saved;
  return ok;
}

}  // namespace

std::optional<std::filesystem::path> saveBugReport(const std::filesystem::path& dataDir, const Recording& report,
                                                   const std::string& stamp, std::string* why) {
  std::error_code ec;
  std::filesystem::path dir = dataDir / "bug-reports";
  std::filesystem::create_directories(dir, ec);
  std::ostringstream text;
  report.write(text);
  // Two reports in one second keep both, from this copy of the game or another.
  constexpr int kMaxSameSecond = 1000;
  std::filesystem::path base, file;
  for (int n = 1;; ++n) {
    // For stamp S the tries run bug-S, bug-S-2, up to bug-S-1000.
    base = dir / ("bug-" + stamp + (n == 1 ? "" : "-" + std::to_string(n)));
    file = base.string() + ".replay";
    if (writeNew(file, text.str())) break;
    int err = errno;
    // On EEXIST the file is an earlier report and must stay.
    if (err != EEXIST) std::filesystem::remove(file, ec);  // no half-written report left behind
    if (err != EEXIST || n == kMaxSameSecond) {
      *why = "cannot write " + file.string() + ": " + std::strerror(err);
      return std::nullopt;
    }
  }
  const std::filesystem::path store = dataDir / "settings.db";
  if (std::filesystem::exists(store, ec)) {
    std::string copyWhy;
    // A failed copy still returns the report's path, so a caller learns of it only through why.
    if (!copyStore(store, base.string() + ".settings.db", &copyWhy))
      *why = "saved " + file.string() + " but not the store beside it (" + copyWhy + ")";
  }
  return file;
}

}  // namespace pk::engine
