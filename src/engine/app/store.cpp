#include "engine/app/store.h"

#include "engine/store/sqlite_store.h"

namespace pk::engine {

namespace {
struct SqliteHandle final : StoreHandle {
  SqliteStore sqlite;
  explicit SqliteHandle(const std::filesystem::path& dir) : sqlite(dir) { store = &sqlite; }
  void commit() override { sqlite.commit(); }
  std::map<std::string, int32_t> all() override { return sqlite.all(); }
  const std::string& notice() const override { return sqlite.notice(); }
};
}  // namespace

std::unique_ptr<StoreHandle> openStore(const std::filesystem::path& dataDir) {
  return std::make_unique<SqliteHandle>(dataDir);
}

}  // namespace pk::engine
