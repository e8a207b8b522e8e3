// Headless gameplay as the proof runs it: the real Road scene with level 46's traffic,
// physics, the player's car driving and the drivers before every fixed step; and a tick of
// the whole game as `parking --headless` runs it, every module and the game loop.
#include <benchmark/benchmark.h>

#include <sstream>

#include "engine/app/game_loop.h"
#include "engine/app/ghost_run.h"
#include "engine/app/modules.h"
#include "engine/app/null_window.h"
#include "engine/app/script.h"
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

// The game as a headless run builds it: every module the app creates, the game loop on a
// window that draws nothing, reached through the menus by the script runner.
struct WholeGame {
  test::TestWorld world;
  engine::Modules modules;
  engine::NullWindow window;
  std::unique_ptr<engine::GameLoop> loop;
  WholeGame() {
    modules = engine::createModules(world.engine(), world.registry(), false);
    modules.ghost->enabled = [this] { return world.engine().preferences().get().ghost; };
    world.engine().loadNow(0);
    loop = std::make_unique<engine::GameLoop>(world.engine(), window, modules.parts());
  }
  ~WholeGame() { world.engine().shutdown(); }
  // Runs a script (one command a line); false on an error.
  bool run(const std::string& text) {
    std::vector<engine::ScriptLine> lines;
    std::ostringstream out;
    if (engine::parseScript(text, "bench", &lines)) return false;
    engine::ScriptRunner runner(*loop, out);
    return !runner.run(lines, "bench");
  }
};

// Ticks a second of the whole game on a Road level with its traffic (the argument), reached
// as the frame-time benchmark's headless run reaches Road 43: every system, the player's car
// and the traffic on simulated wheels, the HUD, sound director, crash replay and ghost.
void wholeGameTick(benchmark::State& state) {
  WholeGame g;
  std::string level = "level" + std::to_string(state.range(0));
  if (!g.run("wait 5.2\ntap play\nframes 1\ntap roadParking\nframes 2\ntap " + level +
             "\nwait 5.2\nback 1\nframes 30\n") ||
      g.world.engine().activeName() != "Road") {
    state.SkipWithError("the route to the level failed");
    return;
  }
  for (auto _ : state) g.loop->tick();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(wholeGameTick)->Arg(43)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pk
