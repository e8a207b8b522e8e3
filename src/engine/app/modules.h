#pragma once
// The engine modules that follow each scene (physics, vehicles, traffic, ads...), created
// once per run and handed to the engine in the order they run in a frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/run_parts.h"
#include "engine/core/engine.h"

namespace pk::engine {

class CrashReplay;
class GhostRun;

struct Modules {
  std::vector<std::unique_ptr<System>> systems;
  // Anything else a module needs kept alive for the run.
  std::vector<std::shared_ptr<void>> keep;

  HouseAdService* ads = nullptr;  // banners and the full-screen ad above the game
  CrashReplay* crash = nullptr;   // the crash shown again before the fail panel
  GhostRun* ghost = nullptr;      // the best run of a level, driven alongside
  autopilot::Autopilot* autopilot = nullptr;  // parks the current level's car

  // What a game loop reaches of them: the crash replay over the game, the ads, the autopilot.
  RunParts parts() const;
};

// Builds the modules and registers them with the engine. `windowed` is false for
// --headless runs.
Modules createModules(Engine& engine, Registry& registry, bool windowed);

}  // namespace pk::engine
