#include "engine/app/store.h"

#include "engine/core/memory_store.h"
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
struct MemoryHandle final : StoreHandle {
  MemoryStore memory;
  MemoryHandle() { store = &memory; }
  void commit() override {}
  std::map<std::string, int32_t> all() override { return {memory.values.begin(), memory.values.end()}; }
};
}  // namespace

std::unique_ptr<StoreHandle> openMemoryStore(const std::map<std::string, int32_t>& values) {
  auto h = std::make_unique<MemoryHandle>();
  for (auto& [k, v] : values) h->memory.values[k] = v;
  return h;
}

std::unique_ptr<StoreHandle> openStore(const std::filesystem::path& dataDir) {
  return std::make_unique<SqliteHandle>(dataDir);
}

}  // namespace pk::engine
