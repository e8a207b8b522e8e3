#pragma once
// The engine modules that follow each scene (physics, vehicles, traffic, ads...), created
// once per run and handed to the engine in the order they run in a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

struct Modules {
  std::vector<std::unique_ptr<System>> systems;
  // Anything else a module needs kept alive for the run.
  std::vector<std::shared_ptr<void>> keep;

  // Hooks of overlays that sit above the game (the full-screen ad).
  std::function<void(float)> onFrame;           // real seconds, every frame, clock or not
  std::function<bool(Vec2)> overlayTap;         // true: the overlay took the tap
  std::function<bool()> overlayBack;            // true: the overlay took the back key
  std::function<std::vector<std::string>()> banners;
  std::function<int()> interstitials;
  // Parks the current level's car (the autopilot): ticks run through `runFrame`, the
  // controls are held through `hold`.
  std::function<std::string(double seconds, const std::function<bool()>& runFrame,
                            const std::function<void(const DriveInput&)>& hold)>
      autopark;

  void update(float realDt) { if (onFrame) onFrame(realDt); }
  bool tap(Vec2 p) { return overlayTap && overlayTap(p); }
  bool backConsumed() { return overlayBack && overlayBack(); }
  std::vector<std::string> visibleBanners() { return banners ? banners() : std::vector<std::string>{}; }
  int interstitialsShown() { return interstitials ? interstitials() : 0; }
};

// Builds the modules and registers them with the engine. `windowed` is false for
// --headless runs.
Modules createModules(Engine& engine, Registry& registry, bool windowed);

}  // namespace pk::engine
