/*
 * Keeps level records in two maps: saved_ mirrors the table and pending_ holds improvements not
 * yet committed. finish fills pending_, write sends it to SQLite, and committed folds it into
 * saved_. The caller must call committed only after its transaction has succeeded; until then the
 * records stay pending and can be written again.
 */
#include "engine/store/level_records.h"

#include <sqlite3.h>

#include <limits>

namespace pk::engine {

LevelRecord SqliteLevelRecords::get(int32_t level) {
  // Pending wins because finish has already merged it with the saved record.
  if (auto p = pending_.find(level); p != pending_.end()) return p->second;
  if (auto s = saved_.find(level); s != saved_.end()) return s->second;
  return {};
}

void SqliteLevelRecords::finish(int32_t level, LevelRecord run) {
  if (level < 1 || level > kMaxLevel) return;
  LevelRecord kept = get(level), next = LevelRecord::better(kept, run);
  if (next != kept) pending_[level] = next;  // nothing better: nothing to write
}

std::map<int32_t, LevelRecord> SqliteLevelRecords::all() const {
  std::map<int32_t, LevelRecord> out = saved_;
  for (auto& [level, r] : pending_) out[level] = r;
  return out;
}

const char* SqliteLevelRecords::schema() const {
  return "CREATE TABLE IF NOT EXISTS level_records(level INTEGER PRIMARY KEY NOT NULL, "
         "stars INTEGER NOT NULL, best_ms INTEGER NOT NULL)";
}

// Builds the rows aside and replaces saved_ only at the end, so a failed read leaves the earlier
// records intact. A missing table is no error: it reads as no records.
bool SqliteLevelRecords::read(sqlite3* db, std::string* why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'level_records'", -1, &st, nullptr);
  bool present = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0;
  sqlite3_finalize(st);
  std::map<int32_t, LevelRecord> rows;
  if (present) {
    rc = sqlite3_prepare_v2(db, "SELECT level, stars, best_ms FROM level_records", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
      *why = sqlite3_errmsg(db);
      return false;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // A row of integers in range counts; anything else reads as no record.
      bool integers = true;
      for (int c = 0; c < 3; ++c) integers = integers && sqlite3_column_type(st, c) == SQLITE_INTEGER;
      if (!integers) continue;
      int64_t level = sqlite3_column_int64(st, 0), stars = sqlite3_column_int64(st, 1),
              ms = sqlite3_column_int64(st, 2);
      if (level < 1 || level > kMaxLevel || stars < 0 || stars > LevelRecord::kMaxStars || ms < 0 ||
          ms > std::numeric_limits<int32_t>::max())
        continue;
      rows[int32_t(level)] = {int32_t(stars), int32_t(ms)};
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      *why = sqlite3_errmsg(db);
      return false;
    }
  }
  saved_ = std::move(rows);
  return true;
}

// A best_ms of 0 stands for no time, hence the CASE: a plain min would let 0 beat 41000. Returns
// SQLITE_DONE on success, even with nothing pending, or else the first failing code. It opens no
// transaction itself, so undoing a partial write is up to the caller.
int SqliteLevelRecords::write(sqlite3* db) {
  // Merged in the file as well: a record another copy of the game wrote there stays if better.
  const char* sql =
      "INSERT INTO level_records(level, stars, best_ms) VALUES(?1, ?2, ?3) ON CONFLICT(level) DO UPDATE SET "
      "stars = max(stars, excluded.stars), "
      "best_ms = CASE WHEN best_ms = 0 THEN excluded.best_ms WHEN excluded.best_ms = 0 THEN best_ms "
      "ELSE min(best_ms, excluded.best_ms) END";
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = SQLITE_DONE;
  for (auto it = pending_.begin(); rc == SQLITE_DONE && it != pending_.end(); ++it) {
    sqlite3_bind_int64(st, 1, it->first);
    sqlite3_bind_int64(st, 2, it->second.stars);
    sqlite3_bind_int64(st, 3, it->second.bestMs);
    rc = sqlite3_step(st);
    // Readies the statement for the next bindings; rc keeps the result of the step.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return rc;
}

void SqliteLevelRecords::committed() {
  for (auto& [level, r] : pending_) saved_[level] = r;
  pending_.clear();
}

}  // namespace pk::engine
