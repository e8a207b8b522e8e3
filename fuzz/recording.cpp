// Any bytes as a recording: read, and when it reads, played back against the game from its boot
// scene for at most a few hundred ticks and compared with the state it names. A bad file must
// come back as a reason, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/app/game_loop.h"
#include "engine/app/null_window.h"
#include "engine/app/recording.h"
#include "support/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pk;
  constexpr int64_t kTickBudget = 300;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string why;
  auto replay = engine::Recording::parse(in, "fuzz.replay", &why);
  if (!replay) return 0;
  test::TestWorld world;
  for (auto& [k, v] : replay->store) world.store().values[k] = v;
  if (replay->preferences) {
    std::vector<std::string> problems;
    world.engine().preferences().set(engine::PreferencesFile::parse(replay->preferences->dump(), &problems));
  }
  if (replay->screen.x > 0 && replay->screen.y > 0) world.engine().ui().setScreen(replay->screen.x, replay->screen.y);
  world.engine().loadNow(0);
  engine::NullWindow window;
  engine::GameLoop loop{world.engine(), window};
  loop.parts.source = &*replay;
  loop.endAfter(std::min(replay->lastTick(), kTickBudget));
  while (loop.frame() && !world.engine().app().quitRequested) {
  }
  std::map<std::string, int32_t> store(world.store().values.begin(), world.store().values.end());
  nlohmann::json reached = engine::Recording::state(world.engine(), loop.ticks(), store);
  if (replay->endState) (void)engine::Recording::differences(*replay->endState, reached);
  return 0;
}
