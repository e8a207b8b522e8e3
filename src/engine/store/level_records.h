#pragma once
// The levels' records (stars, best times) in their own table of the store's file, beside
// the settings and committed with them: a frame's coins and its stars reach the disk together.
#include <cstdint>
#include <map>

#include "engine/store/sqlite_store.h"
#include "platform/services.h"

namespace pk::engine {

class SqliteLevelRecords final : public LevelRecords, public StoreTable {
 public:
  LevelRecord get(int32_t level) override;
  void finish(int32_t level, LevelRecord run) override;
  // Every level with a record, pending finishes included.
  std::map<int32_t, LevelRecord> all() const;

  const char* name() const override { return "level_records"; }
  const char* schema() const override;
  bool read(sqlite3* db, std::string* why) override;
  bool pending() const override { return !pending_.empty(); }
  int write(sqlite3* db) override;
  void committed() override;

  static constexpr int32_t kMaxLevel = 63;

 private:
  std::map<int32_t, LevelRecord> saved_, pending_;
};

}  // namespace pk::engine
