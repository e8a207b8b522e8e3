#pragma once
// The settings store on disk: one SQLite file, read once into memory, written once a frame.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pk::engine {

class SqliteStore final : public SettingsStore {
 public:
  // Opens or creates dir/settings.db (creating dir if needed). A damaged file is reported once,
  // kept aside beside it as "settings.db.damaged-<time>" and the store starts empty with a fresh
  // file. When nothing can be written there the store says so once and works in memory.
  explicit SqliteStore(const std::filesystem::path& dir);
  ~SqliteStore() override;  // commits what is pending, closes
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t getInt(std::string_view key) override;  // absent key -> 0
  void setInt(std::string_view key, int32_t value) override;
  // The frame's writes go to disk in one transaction; nothing changed -> no I/O at all.
  // True when the file was written.
  bool commit();
  // Every key and value, in key order.
  std::map<std::string, int32_t> all() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  enum class Opened { ok, damaged, unavailable };
  Opened openExisting(std::string* why);
  bool createFresh(std::string* why);
  void close();

  using Values = std::map<std::string, int32_t, std::less<>>;
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;  // null: working in memory only
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* end_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  Values saved_;    // what the file holds (valid 32-bit integer rows only)
  Values pending_;  // this frame's writes that differ from saved_
  bool failing_ = false;  // the last commit failed; said once until one succeeds
};

}  // namespace pk::engine
