#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace pk::engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "settings.db";
// SQLite keeps a file's uncommitted or uncheckpointed state beside it under these suffixes;
// they belong to that file and travel with it when it is kept aside.
constexpr const char* kSidecars[] = {"-wal", "-journal", "-shm"};

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  fs::path r = p;
  r += std::string(suffix);
  return r;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Moves the file and its sidecars to "<name>.damaged-<time>[-n]", a name nothing holds yet.
// Returns the new name of the file, or empty with the reason in `why`.
std::string keepAside(const fs::path& file, std::string* why) {
  const std::string stem = file.filename().string() + ".damaged-" + timestamp();
  for (int n = 1; n < 1000; ++n) {
    std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
    fs::path aside = file.parent_path() / name;
    bool taken = present(aside);
    for (const char* s : kSidecars) taken = taken || present(withSuffix(aside, s));
    if (taken) continue;
    if (present(file) && !renameNoReplace(file, aside, why)) {
      if (errno == EEXIST) continue;
      return {};
    }
    for (const char* s : kSidecars) {
      std::string ignored;  // the main file has just moved in the same folder; this one will too
      if (present(withSuffix(file, s))) renameNoReplace(withSuffix(file, s), withSuffix(aside, s), &ignored);
    }
    return name;
  }
  *why = "no free name";
  return {};
}

bool isDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

std::string errorOf(sqlite3* db, int rc) {
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

}  // namespace

SqliteStore::SqliteStore(const fs::path& dir, std::vector<StoreTable*> tables)
    : path_(dir / kFileName), tables_(std::move(tables)) {
  open();
}

std::string SqliteStore::setAside(const std::string& what, const std::string& forPlayer) {
  std::string why;
  std::string aside = keepAside(path_, &why);
  if (aside.empty()) unsaved(what + " cannot be kept aside (" + why + "); progress is kept in memory only", forPlayer);
  return aside;
}

void SqliteStore::unsaved(const std::string& log, const std::string& forPlayer) {
  notice_ = "Progress is not being saved: " + forPlayer + ". Retrying.";
  if (log != lastLog_) Log::write("settings store: " + log);
  lastLog_ = log;
  retryIn_ = kRetryFrames;
}

void SqliteStore::open() {
  const fs::path dir = path_.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    unsaved("cannot create " + dir.string() + ": " + ec.message() + "; progress is kept in memory only",
            "the save folder cannot be made");
    return;
  }
  if (!lock_.held() && lock_.take(dir) == FolderLock::Result::busy) {
    lockedOut();
    return;
  }
  std::string why;
  fs::file_type type = fs::status(path_, ec).type();
  if (present(path_) && type != fs::file_type::regular) {
    // A folder, a broken link or a device where the file belongs: in the way, like a damaged file.
    std::string kind = type == fs::file_type::directory   ? "a folder"
                       : type == fs::file_type::not_found ? "a broken link"
                                                          : "not a file";
    std::string aside = setAside(path_.string() + " is " + kind + " and", "the save file is blocked");
    if (aside.empty()) return;
    Log::write("settings store: " + path_.string() + " is " + kind + "; kept aside as " + aside +
               ", starting with an empty store");
  }
  if (present(path_)) {
    Values before = saved_;
    switch (openExisting(&why)) {
      case Opened::ok:
        if (!db_) return;  // read-only, said so
        break;
      case Opened::unavailable: {
        std::string roWhy;
        if (readOnly(&roWhy)) {
          unsaved("cannot write " + path_.string() + ": " + why + "; its progress shows, new progress is kept in memory only",
                  "the save folder is read-only");
        } else {
          saved_ = std::move(before);  // a retry that reads nothing keeps what an earlier one read
          unsaved("cannot open " + path_.string() + ": " + why + "; progress is kept in memory only",
                  "the save file cannot be opened");
        }
        return;
      }
      case Opened::damaged: {
        saved_.clear();
        std::string aside = setAside(path_.string() + " is damaged (" + why + ") and", "the save file is damaged");
        if (aside.empty()) return;
        Log::write("settings store: " + path_.string() + " is damaged (" + why + "); kept aside as " +
                   aside + ", starting with an empty store");
        break;
      }
    }
  } else if (present(withSuffix(path_, "-wal")) || present(withSuffix(path_, "-journal"))) {
    // A journal without its file would be replayed into the fresh one; keep it aside instead.
    std::string aside = setAside("journal files without " + path_.string(), "the save folder is blocked");
    if (aside.empty()) return;
    Log::write("settings store: journal files without " + path_.string() + " kept aside as " + aside + "-*");
  }
  if (!db_ && !createFresh(&why)) {
    close();
    unsaved("cannot create " + path_.string() + ": " + why + "; progress is kept in memory only",
            "the save file cannot be made");
    return;
  }
  if (!lastLog_.empty()) Log::write("settings store: saving to " + path_.string() + " again");
  lastLog_.clear();
  notice_.clear();
}

void SqliteStore::lockedOut() {
  lockedOut_ = true;
  std::string why;
  if (present(path_) && !readOnly(&why, true))
    Log::write("settings store: cannot read " + path_.string() + ": " + why);
  notice_ = "Progress is not being saved: another copy of the game is using the save folder.";
  Log::write("settings store: another copy of the game is saving to " + path_.parent_path().string() +
             "; this one shows what is saved there and saves nothing");
}

SqliteStore::~SqliteStore() {
  finish();
  close();
}

bool SqliteStore::finish() {
  retryIn_ = 0;
  commit();
  return !anyPending();
}

bool SqliteStore::anyPending() const {
  if (!pending_.empty()) return true;
  for (StoreTable* t : tables_)
    if (t->pending()) return true;
  return false;
}

void SqliteStore::close() {
  for (sqlite3_stmt** s : {&begin_, &upsert_, &end_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  // Closing the last connection checkpoints the log into the file and removes it.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

SqliteStore::Opened SqliteStore::openExisting(std::string* why) {
  std::error_code ec;
  if (fs::is_regular_file(path_, ec) && fs::file_size(path_, ec) == 0 && !ec) {
    *why = "empty file";
    return Opened::damaged;
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, 50);  // another copy of the game may be closing
    // A tampered file must not get to run its own SQL through triggers or views.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  }
  auto fail = [&](int code, std::string what) {
    *why = std::move(what);
    close();
    saved_.clear();
    return isDamage(code) ? Opened::damaged : Opened::unavailable;
  };
  // A plain SQL error here means the tables are not ours: no such table or column, no unique key.
  auto failSchema = [&](int code) {
    return fail(code == SQLITE_ERROR ? SQLITE_CORRUPT : code, "unexpected schema: " + errorOf(db_, code));
  };
  if (rc != SQLITE_OK) return fail(rc, errorOf(db_, rc));

  // Reads every page, so a truncated or scribbled file shows here and not in the middle of play.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(rc, errorOf(db_, rc));
  rc = sqlite3_step(st);
  const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
  std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc, errorOf(db_, rc));
  if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);

  // The settings table and the tables beside it, nothing else.
  std::string ours = "'settings'";
  for (StoreTable* t : tables_) ours += std::string(", '") + t->name() + "'";
  rc = sqlite3_prepare_v2(db_, ("SELECT count(*) FROM sqlite_schema WHERE name NOT IN (" + ours + ")").c_str(), -1,
                          &st, nullptr);
  if (rc != SQLITE_OK) return fail(rc, errorOf(db_, rc));
  rc = sqlite3_step(st);
  int64_t others = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc, errorOf(db_, rc));
  if (others != 0) return fail(SQLITE_CORRUPT, "unexpected schema: objects other than the settings table");

  // Preparing these checks the table's shape: both columns and a unique key.
  const char* upsert =
      "INSERT INTO settings(key, value) VALUES(?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  for (auto [sql, out] : {std::pair{"BEGIN IMMEDIATE", &begin_}, std::pair{upsert, &upsert_},
                          std::pair{"COMMIT", &end_}, std::pair{"ROLLBACK", &rollback_}}) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    if (rc != SQLITE_OK) return failSchema(rc);
  }

  rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr);
  sqlite3_finalize(st);
  if (rc != SQLITE_OK) return failSchema(rc);
  std::string readWhy;
  if (!readValues(&readWhy)) return fail(sqlite3_errcode(db_), readWhy);
  if (!readTables(&readWhy)) return fail(SQLITE_CORRUPT, "unexpected schema: " + readWhy);

  if (sqlite3_db_readonly(db_, "main") == 1) {
    close();  // keep what was read, write nowhere
    unsaved(path_.string() + " is read-only; its progress shows, new progress is kept in memory only",
            "the save file is read-only");
    return Opened::ok;
  }

  // Write-ahead log with synchronous=NORMAL: a commit is one append to the log, no fsync per
  // frame, and once write() returns the frame belongs to the kernel, so killing the process at
  // any moment keeps every committed frame and never leaves a torn file; recovery on the next
  // open drops a half-written last frame. Power loss may lose the last few frames but still
  // cannot corrupt, because checkpoints do sync. FULL would buy only power-loss durability.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, errorOf(db_, rc));
  for (StoreTable* t : tables_) {
    rc = sqlite3_exec(db_, t->schema(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorOf(db_, rc));
  }

  return Opened::ok;
}

bool SqliteStore::readValues(std::string* why) {
  saved_.clear();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // Only a text key with an integer inside 32 bits counts; anything else reads as absent.
      if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER) continue;
      int64_t v = sqlite3_column_int64(st, 1);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) continue;
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      saved_.emplace(std::string(key, sqlite3_column_bytes(st, 0)), static_cast<int32_t>(v));
    }
  }
  sqlite3_finalize(st);
  if (rc == SQLITE_DONE) return true;
  *why = errorOf(db_, rc);
  saved_.clear();
  return false;
}

bool SqliteStore::readTables(std::string* why) {
  for (StoreTable* t : tables_)
    if (!t->read(db_, why)) return false;
  return true;
}

bool SqliteStore::readOnly(std::string* why, bool othersWrite) {
  // A folder that cannot be written keeps SQLite from its log files; the file alone still reads,
  // as it is when a log is there, else as it stands (immutable: nothing else writes it now).
  std::string uri = "file:";
  for (char ch : path_.string()) {
    if (ch == '?' || ch == '#' || ch == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
      uri += hex;
    } else {
      uri += ch;
    }
  }
  for (const char* params : {"?mode=ro", othersWrite ? "" : "?immutable=1"}) {
    if (!*params) break;
    int rc = sqlite3_open_v2((uri + params).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db_, 50);
      sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
      sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
      bool ok = readValues(why) && readTables(why);
      close();
      if (ok) return true;
    } else {
      *why = errorOf(db_, rc);
      close();
    }
  }
  return false;
}

bool SqliteStore::createFresh(std::string* why) {
  // Built under another name and renamed into place, so a kill during creation never leaves a
  // half-made settings.db behind (SQLite creates the file empty before writing anything).
  const fs::path fresh = withSuffix(path_, ".new");
  std::error_code ec;
  for (const char* s : {"", "-journal", "-wal", "-shm"}) fs::remove(withSuffix(fresh, s), ec);
  int rc = sqlite3_open_v2(fresh.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_,
                      "PRAGMA journal_mode=WAL;"
                      "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                      "WITHOUT ROWID;"
                      "PRAGMA user_version=1;",
                      nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    *why = errorOf(db_, rc);
    close();
    fs::remove(fresh, ec);
    return false;
  }
  close();
  if (!renameNoReplace(fresh, path_, why)) {
    fs::remove(fresh, ec);
    return false;
  }
  if (openExisting(why) != Opened::ok) return false;
  return true;
}

int32_t SqliteStore::getInt(std::string_view key) {
  if (auto p = pending_.find(key); p != pending_.end()) return p->second;
  if (auto s = saved_.find(key); s != saved_.end()) return s->second;
  return 0;
}

void SqliteStore::setInt(std::string_view key, int32_t value) {
  auto p = pending_.find(key);
  auto s = saved_.find(key);
  if (s != saved_.end() && s->second == value) {
    if (p != pending_.end()) pending_.erase(p);  // written and written back within the frame
    return;
  }
  if (p != pending_.end())
    p->second = value;
  else
    pending_.emplace(std::string(key), value);
}

bool SqliteStore::commit() {
  if (!anyPending() || lockedOut_) return false;
  if (!db_) {
    // In memory only: the writes wait in pending_ while the file is tried again now and then.
    if (retryIn_ > 0) {
      --retryIn_;
      return false;
    }
    open();
    if (!db_) return false;
  }
  int rc = sqlite3_step(begin_);
  sqlite3_reset(begin_);
  for (auto it = pending_.begin(); rc == SQLITE_DONE && it != pending_.end(); ++it) {
    sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsert_, 2, it->second);
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
  }
  sqlite3_clear_bindings(upsert_);
  for (StoreTable* t : tables_)
    if (rc == SQLITE_DONE && t->pending()) rc = t->write(db_);
  if (rc == SQLITE_DONE) {
    rc = sqlite3_step(end_);
    sqlite3_reset(end_);
  }
  if (rc != SQLITE_DONE) {
    std::string why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    // The writes stay pending and go with the next frame's commit.
    int code = rc & 0xff;
    notice_ = std::string("Progress is not being saved: ") +
              (code == SQLITE_FULL   ? "the disk is full"
               : code == SQLITE_BUSY ? "another copy of the game holds the save file"
                                     : "the save file cannot be written") +
              ". Retrying.";
    if (!failing_)
      Log::write("settings store: cannot save to " + path_.string() + ": " + why + "; will retry");
    failing_ = true;
    return false;
  }
  failing_ = false;
  notice_.clear();
  for (StoreTable* t : tables_) t->committed();
  for (auto& [key, value] : pending_)
    if (auto s = saved_.find(key); s != saved_.end()) s->second = value;
  saved_.merge(pending_);  // moves the new keys over; the ones already saved stay behind
  pending_.clear();
  return true;
}

std::map<std::string, int32_t> SqliteStore::all() const {
  std::map<std::string, int32_t> out(saved_.begin(), saved_.end());
  for (auto& [key, value] : pending_) out[key] = value;
  return out;
}

}  // namespace pk::engine
