// A full windowed frame (input, game step, shadows, scene, UI, present) of the demo scene.
// Run under a display, e.g. xvfb-run -s "-screen 0 1280x720x24" build/bench/window_bench
#include <benchmark/benchmark.h>

#include "engine/app/window.h"
#include "engine/core/memory_store.h"

namespace pk {
namespace {

class DemoRoute final : public Behaviour {};  // the demo's route helper; nothing to draw here

void fullFrame(benchmark::State& state) {
  engine::MemoryStore store;
  Registry registry;
  registry.add<DemoRoute>("DemoRoute");
  engine::Engine engine(engine::findAssetsDir(), registry, store);
  std::string why;
  auto window = engine::Window::open(engine, &why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  engine.loadDocument(engine::SceneLoader::parseFile(DEMO_SCENE), "WindowDemo", 1);
  for (int i = 0; i < 10; ++i) {
    window->pump();
    engine.frame(window->frameDelta());
    window->render();
  }
  for (auto _ : state) {
    window->pump();
    engine.frame(window->frameDelta());
    window->render();
  }
}
BENCHMARK(fullFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pk
