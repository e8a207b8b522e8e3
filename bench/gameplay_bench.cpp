// A frame of a gameplay scene with a level running: the meter filling while the car holds the
// bay, and the frames after completion that rewrite the level mark; and a gameplay scene's
// load, its 21 level files built on the way.
#include <benchmark/benchmark.h>

#include "game/gameplay/ParkingZone.h"
#include "game/screens/level_selection.h"
#include "support/world.h"

namespace pk {
namespace {

void holdBay(bool held) {
  parkingPoint::parkOk = parkingPoint1::parkOk = parkingPoint2::parkOk = parkingPoint3::parkOk =
      held;
}

void parkingFrame(benchmark::State& state) {
  test::TestWorld world;
  RoadLevels::levelNo = 45;
  world.load("Road");
  world.frames(10);
  SceneObject meter = world.scene().findPath("parkImg");
  for (auto _ : state) {
    state.PauseTiming();
    meter.image().setFillAmount(0);  // keep the meter below full
    holdBay(true);
    state.ResumeTiming();
    world.engine().frame(1.0f / 60.0f);
  }
}
BENCHMARK(parkingFrame)->Unit(benchmark::kMicrosecond);

void completedFrame(benchmark::State& state) {
  test::TestWorld world;
  RoadLevels::levelNo = 45;
  world.load("Road");
  holdBay(true);
  world.frames(210);
  for (auto _ : state) world.engine().frame(1.0f / 60.0f);
}
BENCHMARK(completedFrame)->Unit(benchmark::kMicrosecond);

void sceneLoad(benchmark::State& state) {
  const char* scenes[] = {"Practice", "Basement", "Road"};
  test::TestWorld world;
  for (auto _ : state) world.load(scenes[state.range(0)]);
}
BENCHMARK(sceneLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pk
