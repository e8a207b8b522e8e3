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
  engine::GameLoop loop{world.engine(), window};
  engine::ScriptHost host;
  host.engine = &world.engine();
  host.runFrame = [&] { return loop.ticks() < kFrameBudget && !world.engine().app().quitRequested && loop.tick(); };
  host.now = [&] { return double(loop.ticks()) * engine::kTickSeconds; };
  host.post = [&](const engine::InputEvent& e) { loop.post(e); };
  host.screenshot = [](const std::string&, std::string* err) {
    *err = "no frame";
    return false;
  };
  host.storeValues = [&] {
    return std::map<std::string, int32_t>(world.store().values.begin(), world.store().values.end());
  };
  std::ostringstream out;
  engine::ScriptRunner runner(host, out);
  (void)runner.run(lines, "fuzz");
  return 0;
}
