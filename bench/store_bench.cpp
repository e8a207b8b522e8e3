// The store's cost inside a frame: reads from memory, unchanged writes free, a real change one
// small transaction.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

// A temporary directory that lasts as long as the object. Declare it before the store that uses
// it: locals are destroyed in reverse order, so the store goes first and the directory after it.
struct Scratch {
  Scratch() {
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "pk_store_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~Scratch() {
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// The keys a level-selection screen reads every frame.
std::vector<std::string> levelKeys() {
  std::vector<std::string> keys;
  // Leaves out 21 and 42, which makes 60 keys.
  for (int i = 1; i <= 62; ++i)
    if (i != 21 && i != 42) keys.push_back("lv" + std::to_string(i));
  return keys;
}

void BM_ReadEveryLevelKey(benchmark::State& state) {
  Scratch dir;
  pk::engine::SqliteStore store(dir.path);
  auto keys = levelKeys();
  // Filled and committed before timing, so the loop measures reads of existing keys alone, 60 an
  // iteration.
  for (auto& k : keys) store.setInt(k, 1);
  store.commit();
  for (auto _ : state)
    for (auto& k : keys) benchmark::DoNotOptimize(store.getInt(k));
}
BENCHMARK(BM_ReadEveryLevelKey);

void BM_FrameOfUnchangedWrites(benchmark::State& state) {
  Scratch dir;
  pk::engine::SqliteStore store(dir.path);
  store.setInt("TotalScore", 5000);
  store.setInt("lv7", 1);
  // Stores the values the loop then repeats, so no timed commit has anything new.
  store.commit();
  for (auto _ : state) {
    store.setInt("lv7", 1);
    store.setInt("TotalScore", 5000);
    store.commit();
  }
}
BENCHMARK(BM_FrameOfUnchangedWrites);

void BM_FrameWithAChange(benchmark::State& state) {
  Scratch dir;
  pk::engine::SqliteStore store(dir.path);
  int32_t coins = 0;
  for (auto _ : state) {
    store.setInt("lv7", 1);
    // The score differs on each pass, while lv7 is new only on the first.
    store.setInt("TotalScore", coins += 1000);
    store.commit();
  }
}
BENCHMARK(BM_FrameWithAChange);

}  // namespace
