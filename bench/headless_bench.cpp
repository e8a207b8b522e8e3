// Headless gameplay as the proof runs it: the real Road scene with level 46's traffic,
// physics, the player's car driving and the drivers before every fixed step.
#include <benchmark/benchmark.h>

#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"
#include "game/screens/level_selection.h"
#include "support/world.h"

namespace pk {
namespace {

struct Headless {
  engine::PhysicsWorld physics;
  engine::vehicle::VehicleSystem vehicles;
  engine::traffic::TrafficSystem traffic;
  engine::vehicle::VehicleCameraSystem cameras;
  test::TestWorld world;
  Headless() {
    physics.assetsDir = world.engine().loader().assetsDir().string();
    physics.beforeStep.push_back([this](engine::Scene& s, double dt) { vehicles.fixedStep(s, dt); });
    physics.beforeStep.push_back([this](engine::Scene& s, double dt) { traffic.fixedStep(s, dt); });
    for (engine::System* s : std::initializer_list<engine::System*>{&physics, &vehicles, &traffic, &cameras})
      world.engine().addSystem(s);
    world.engine().setPhysics(&physics);
  }
  ~Headless() { world.engine().shutdown(); }
};

// Frames per second of a Road level in play (the argument), the car circling slowly, its
// traffic on their loops.
void gameplayFrame(benchmark::State& state) {
  Headless h;
  RoadLevels::levelNo = int(state.range(0));
  h.world.load("Road");
  h.world.engine().input().drive = {0.3f, 0.5f, false};
  h.world.frames(60);
  for (auto _ : state) h.world.engine().frame(1.0f / 60.0f);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(gameplayFrame)->Arg(43)->Arg(46)->Unit(benchmark::kMicrosecond);

// Loading the gameplay scene with physics built: what each level and car of the proof pays.
void gameplaySceneLoad(benchmark::State& state) {
  Headless h;
  RoadLevels::levelNo = 46;
  for (auto _ : state) {
    h.world.load("Road");
    h.world.frames(1);
  }
}
BENCHMARK(gameplaySceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pk
