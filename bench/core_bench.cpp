// Scene loads and headless frames of the real scenes, on the engine core.
#include <benchmark/benchmark.h>

#include "support/world.h"

namespace pk {
namespace {

void sceneLoad(benchmark::State& state) {
  test::TestWorld world;
  std::string name(engine::kSceneCatalogue[size_t(state.range(0))]);
  for (auto _ : state) world.load(name);
  state.SetLabel(name);
}
BENCHMARK(sceneLoad)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// One frame of game logic in a scene, after it has settled.
void frame(benchmark::State& state) {
  test::TestWorld world;
  std::string name(engine::kSceneCatalogue[size_t(state.range(0))]);
  world.load(name);
  world.frames(10);
  for (auto _ : state) world.engine().frame(1.0f / 60.0f);
  state.SetLabel(name);
}
BENCHMARK(frame)->Arg(1)->Arg(3)->Arg(7)->Arg(9)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pk


