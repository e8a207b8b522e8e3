#pragma once
// The engine modules that follow each scene (physics, vehicles, traffic, ads...), created
// once per run and handed to the engine in the order they run in a frame.
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

struct Modules {
  std::vector<std::unique_ptr<System>> systems;
  // Anything else a module needs kept alive for the run.
  std::vector<std::shared_ptr<void>> keep;
};

// Builds the modules and registers them with the engine (and the registry, for module
// behaviours). `windowed` is false for --headless runs.
Modules createModules(Engine& engine, Registry& registry, bool windowed);

}  // namespace pk::engine
