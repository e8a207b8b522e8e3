#include "engine/app/store.h"

#include "engine/core/memory_store.h"
#include "engine/store/level_records.h"
#include "engine/store/sqlite_store.h"
#ifdef __EMSCRIPTEN__
#include "engine/store/browser_storage.h"
#endif

namespace pk::engine {

namespace {
struct SqliteHandle final : StoreHandle {
  SqliteLevelRecords levelRecords;  // first: the store reads it as it opens
  SqliteStore sqlite;
  explicit SqliteHandle(const std::filesystem::path& dir) : sqlite(dir, {&levelRecords}) {
    store = &sqlite;
    records = &levelRecords;
  }
  void commit() override { sqlite.commit(); }
  bool finish() override { return sqlite.finish(); }
  std::map<std::string, int32_t> all() override { return sqlite.all(); }
  const std::string& notice() const override { return sqlite.notice(); }
  bool savesToFolder() const override { return !sqlite.lockedOut(); }
};
struct MemoryHandle final : StoreHandle {
  MemoryStore memory;
  MemoryHandle() { store = &memory; }
  void commit() override {}
  std::map<std::string, int32_t> all() override { return {memory.values.begin(), memory.values.end()}; }
};

#ifdef __EMSCRIPTEN__
// In the browser the folder is in memory: what is written there (the progress, the player's
// preferences) is copied into browser storage at the frame's end.
struct BrowserHandle final : StoreHandle {
  BrowserStorage browser;  // first: puts the saved files back before SQLite opens them
  SqliteLevelRecords levelRecords;
  SqliteStore sqlite;
  explicit BrowserHandle(const std::filesystem::path& dir) : browser(dir), sqlite(dir, {&levelRecords}) {
    store = &sqlite;
    records = &levelRecords;
    browser.save();  // a damaged file set aside or a fresh file made on opening
  }
  void commit() override {
    if (sqlite.commit() || browser.changed()) browser.save();
  }
  bool finish() override {
    bool done = sqlite.finish();
    browser.save();
    return done;
  }
  std::map<std::string, int32_t> all() override { return sqlite.all(); }
  const std::string& notice() const override { return sqlite.notice(); }
  bool savesToFolder() const override { return !sqlite.lockedOut(); }
};
#endif
}  // namespace

std::unique_ptr<StoreHandle> openMemoryStore(const std::map<std::string, int32_t>& values) {
  auto h = std::make_unique<MemoryHandle>();
  for (auto& [k, v] : values) h->memory.values[k] = v;
  return h;
}

std::unique_ptr<StoreHandle> openStore(const std::filesystem::path& dataDir) {
#ifdef __EMSCRIPTEN__
  return std::make_unique<BrowserHandle>(dataDir);
#else
  return std::make_unique<SqliteHandle>(dataDir);
#endif
}

}  // namespace pk::engine
