#include "engine/app/store.h"

#include "engine/core/memory_store.h"

namespace pk::engine {

namespace {
// Until the SQLite store lands, progress lives for the run only.
struct MemoryHandle final : StoreHandle {
  MemoryStore memory;
  MemoryHandle() { store = &memory; }
  void commit() override {}
  std::map<std::string, int32_t> all() override {
    return {memory.values.begin(), memory.values.end()};
  }
};
}  // namespace

std::unique_ptr<StoreHandle> openStore(const std::filesystem::path&) {
  return std::make_unique<MemoryHandle>();
}

}  // namespace pk::engine
