// The main loop's own share of a tick: routing the tick's input and settling the held
// controls, beside the engine's tick it wraps (a gameplay scene, the meter filling).
#include <benchmark/benchmark.h>

#include "engine/app/game_loop.h"
#include "engine/app/null_window.h"
#include "game/screens/level_selection.h"
#include "support/world.h"

namespace pk {
namespace {

void engineTick(benchmark::State& state) {
  test::TestWorld world;
  RoadLevels::levelNo = 45;
  world.load("Road");
  world.frames(10);
  for (auto _ : state) world.engine().tick();
}
BENCHMARK(engineTick)->Unit(benchmark::kMicrosecond);

void loopTickWithAKeyHeld(benchmark::State& state) {
  test::TestWorld world;
  RoadLevels::levelNo = 45;
  world.load("Road");
  engine::NullWindow window;
  engine::GameLoop loop(world.engine(), window);
  engine::InputEvent up;
  up.kind = engine::InputEvent::Kind::KeyDown;
  up.code = int32_t(engine::Key::Up);
  loop.post(up);
  for (int i = 0; i < 10; ++i) loop.tick();
  for (auto _ : state) loop.tick();
}
BENCHMARK(loopTickWithAKeyHeld)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pk
