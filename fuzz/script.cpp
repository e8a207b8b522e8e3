// Any bytes as a script: parsed and run against the game from its boot scene, headless, for at
// most a few hundred frames. Errors must come back as script errors, never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/app/game_loop.h"
#include "engine/app/null_window.h"
#include "engine/app/script.h"
#include "support/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pk;
  constexpr int kFrameBudget = 400;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<engine::ScriptLine> lines;
  if (engine::parseScript(text, "fuzz", &lines)) return 0;
  test::TestWorld world;
  world.engine().loadNow(0);
  engine::NullWindow window;
  // A few hundred ticks at most, however long the script waits.
  struct BoundedLoop final : engine::GameLoop {
    using GameLoop::GameLoop;
    bool tick() override { return ticks() < kFrameBudget && !engine().app().quitRequested && GameLoop::tick(); }
  } loop{world.engine(), window};
  struct Host final : engine::RunHost {
    test::TestWorld& world;
    explicit Host(test::TestWorld& w) : world(w) {}
    void frameDone() override {}
    std::string saveBugReport(std::string*) override { return {}; }
    std::map<std::string, int32_t> storeValues() override {
      return std::map<std::string, int32_t>(world.store().values.begin(), world.store().values.end());
    }
  } host(world);
  loop.parts.host = &host;
  std::ostringstream out;
  engine::ScriptRunner runner(loop, out);
  (void)runner.run(lines, "fuzz");
  return 0;
}
