#include "engine/store/store_copy.h"

#include <sqlite3.h>

namespace pk::engine {

bool copyStore(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why) {
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const char* stage = "open";
  if (rc == SQLITE_OK) {
    stage = "copy";
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
      rc = sqlite3_errcode(dst);
    } else {
      // Busy: the game itself may be between a frame's writes; wait a little and go on.
      constexpr int kBusyTries = 100;  // a second, 10 ms apart
      int tries = 0;
      do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
      } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++tries < kBusyTries);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      int done = sqlite3_backup_finish(b);
      if (rc == SQLITE_OK) rc = done;
    }
  }
  if (rc == SQLITE_OK) {
    // One file on its own, nothing beside it to lose when it is attached somewhere.
    stage = "finish";
    rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK)
    *why = std::string("cannot ") + stage + " the store copy: " + (dst ? sqlite3_errmsg(dst) : src ? sqlite3_errmsg(src) : sqlite3_errstr(rc));
  sqlite3_close_v2(dst);
  sqlite3_close_v2(src);
  if (rc != SQLITE_OK) {
    std::error_code ec;
    std::filesystem::remove(to, ec);
    for (const char* s : {"-journal", "-wal", "-shm"}) std::filesystem::remove(to.string() + s, ec);
    return false;
  }
  return true;
}

}  // namespace pk::engine
