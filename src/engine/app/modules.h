#pragma once
// The engine modules that follow each scene (physics, vehicles, traffic, ads...), created
// once per run and handed to the engine in the order they run in a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

class CrashReplay;
class GhostRun;

struct Modules {
  std::vector<std::unique_ptr<System>> systems;
  // Anything else a module needs kept alive for the run.
  std::vector<std::shared_ptr<void>> keep;

  // Hooks of the full-screen ad that sits above the game; its taps and back key go through
  // the input router.
  std::function<void(float)> onFrame;           // seconds of one tick, every tick, clock scale or not
  std::function<std::vector<std::string>()> banners;
  std::function<int()> interstitials;
  CrashReplay* crash = nullptr;  // the crash shown again before the fail panel
  GhostRun* ghost = nullptr;     // the best run of a level, driven alongside
  // Parks the current level's car (the autopilot): ticks run through `runFrame`, the
  // controls are held through `hold`.
  std::function<std::string(double seconds, const std::function<bool()>& runFrame,
                            const std::function<void(const DriveInput&)>& hold)>
      autopark;

  void update(float tickDt) { if (onFrame) onFrame(tickDt); }
  std::vector<std::string> visibleBanners() { return banners ? banners() : std::vector<std::string>{}; }
  int interstitialsShown() { return interstitials ? interstitials() : 0; }
};

// Builds the modules and registers them with the engine. `windowed` is false for
// --headless runs.
Modules createModules(Engine& engine, Registry& registry, bool windowed);

}  // namespace pk::engine
