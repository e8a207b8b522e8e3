#pragma once
// A headless game world for tests: the real engine core, the game's behaviours, a
// store in memory, no window, no GPU, no sound. Physics events are injected by hand.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/memory_store.h"
#include "platform/registry.h"

namespace pk::test {

class TestWorld {
 public:
  // Registers the game's behaviours unless told not to; reads `assets` (empty: the game's own).
  explicit TestWorld(bool gameBehaviours = true, const std::filesystem::path& assets = {});

  engine::Engine& engine() { return engine_; }
  engine::Scene& scene() { return *engine_.scene(); }
  engine::MemoryStore& store() { return store_; }
  Registry& registry() { return registry_; }
  engine::LogCapture& log() { return log_; }

  void load(const std::string& sceneName);  // the real scene file, now
  void loadJson(const nlohmann::json& doc, const std::string& name = "Test", int buildIndex = 1);
  void frames(int n = 1);        // n frames of 1/60 s
  void back(int n = 1);          // hold the back key for n frames
  SceneObject obj(const std::string& path);  // by name or A/B path, active or not; fails the test if missing
  bool tap(const std::string& path);         // a tap at the centre of that UI element
  void trigger(const std::string& zone, const std::string& other, bool enter = true);
  void collide(const std::string& object, const std::string& other);
  // Clips played through the "Click" object's audio source so far.
  std::vector<std::string> clicks();

 private:
  engine::MemoryStore store_;
  Registry registry_;
  engine::LogCapture log_;
  engine::Engine engine_;
};

}  // namespace pk::test
