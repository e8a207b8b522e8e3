// A full windowed frame (input, game step, shadows, scene, UI, present) of the demo scene and
// of real gameplay scenes reached from the menus as a player would.
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x720x24" build/bench/window_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "alloc_counter.h"
#include "engine/app/engine_components.h"
#include "engine/app/game_loop.h"
#include "engine/app/modules.h"
#include "engine/app/script.h"
#include "engine/app/window.h"
#include "engine/core/memory_store.h"

namespace pk {
namespace {

class DemoRoute final : public Behaviour {};  // the demo's route helper; nothing to draw here

// A timed frame is drawn even where the view stands still (the window would rest).
std::unique_ptr<engine::Window> openWindow(engine::Engine& engine, std::string* why) {
  setenv("PARKING_REST", "0", 0);
  return engine::Window::open(engine, why);
}

void fullFrame(benchmark::State& state) {
  engine::MemoryStore store;
  Registry registry;
  registry.add<DemoRoute>("DemoRoute");
  engine::Engine engine(engine::findAssetsDir(), registry, store);
  engine::registerEngineComponents(engine.components());
  std::string why;
  auto window = openWindow(engine, &why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  engine.loadDocument(engine::SceneLoader::parseFile(DEMO_SCENE), "WindowDemo", 1);
  window->setPaced(false);
  engine::GameLoop loop(engine, *window);
  for (int i = 0; i < 10; ++i) loop.frame();
  for (auto _ : state) loop.frame();
}
BENCHMARK(fullFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole game with its modules, driven from the first menu to a placed level by a script.
void gameplayFrame(benchmark::State& state, const char* route) {
  engine::MemoryStore store;
  Registry registry;
  registerGameBehaviours(registry);
  engine::Engine engine(engine::findAssetsDir(), registry, store);
  engine::registerEngineComponents(engine.components());
  engine::Modules modules = engine::createModules(engine, registry, true);
  std::string why;
  auto window = openWindow(engine, &why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  struct SceneEnd {
    engine::Engine& engine;
    ~SceneEnd() { engine.shutdown(); }
  } sceneEnd{engine};
  engine.loadNow(0);
  window->setPaced(false);
  engine::RunParts adsOnly;  // the ads tick as in the game; nothing else is over it
  adsOnly.ads = modules.ads;
  // The first frame drawn of each new scene: its time shows whether the loading wait did the
  // building (meshes, textures, shadows) or left it to the player's first frame.
  struct TimedLoop final : engine::GameLoop {
    using GameLoop::GameLoop;
    const void* shown = nullptr;
    bool firstOfScene = false;
    double firstFrameMs = 0;
    bool tick() override {
      auto t0 = std::chrono::steady_clock::now();
      bool ok = GameLoop::tick();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (firstOfScene) firstFrameMs = ms;
      firstOfScene = engine().scene() != shown;
      shown = engine().scene();
      return ok;
    }
  } loop(engine, *window, adsOnly);
  std::vector<engine::ScriptLine> lines;
  std::ostringstream out;
  engine::ScriptRunner runner(loop, out);
  auto err = engine::parseScript(route, "route", &lines);
  if (!err) err = runner.run(lines, "route");
  if (err) {
    state.SkipWithError(err->message().c_str());
    return;
  }
  bench::countImGuiAllocations();
  for (int i = 0; i < 60; ++i) loop.frame();  // steady: past the level's first frames
  bench::AllocCounts a0 = bench::allocCounts();
  int64_t frames = 0;
  for (auto _ : state) {
    loop.frame();
    ++frames;
  }
  bench::AllocCounts a1 = bench::allocCounts();
  // Ours: C++ new and ImGui; all: every malloc of the process, the GL driver's included.
  state.counters["allocs_ours"] = double(a1.ours - a0.ours) / double(std::max<int64_t>(frames, 1));
  state.counters["first_frame_ms"] = loop.firstFrameMs;
  state.counters["allocs_all"] = double(a1.all - a0.all) / double(std::max<int64_t>(frames, 1));
}
// The menus' own timings: the splash and the full-screen ad that follows a level's choice.
const char* kRoad =
    "wait 5.2\ntap play\nframes 1\ntap roadParking\nframes 2\ntap level43\nwait 5.2\nback 1\nframes 30\n";
const char* kBasement =
    "wait 5.2\ntap play\nframes 1\ntap basementParking\nframes 2\ntap level22\nwait 5.2\nback 1\nframes 30\n";
BENCHMARK_CAPTURE(gameplayFrame, road43, kRoad)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_CAPTURE(gameplayFrame, basement22, kBasement)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace pk
