#pragma once
// One copy of the game at a time saves into a data folder: an advisory lock on the folder
// itself (flock on its directory handle), so it needs no file of its own and works on a
// read-only folder too. The kernel lets go when the process ends, however it ends.
#include <filesystem>

namespace pk::engine {

class FolderLock {
 public:
  enum class Result { held, busy, unavailable };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `dir` without waiting: busy while another process (or another
  // FolderLock of this one) holds it; unavailable when the folder cannot be opened.
  Result take(const std::filesystem::path& dir);
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace pk::engine
