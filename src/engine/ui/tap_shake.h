#pragma once
// Answers a tap that no button takes on an element marked `shakeOnTap` (a level's lock):
// the element shakes sideways for a moment and a clip plays. Nothing else changes, so
// the tap does to the game exactly what a swallowed tap does.
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

class TapShake final : public System {
 public:
  static constexpr int kFrames = 24;       // ticks a shake lasts
  static constexpr float kAmplitude = 18;  // reference pixels

  void tapSwallowed(Scene& scene, uint32_t element) override;
  void lateUpdate(Scene& scene, float scaledDt) override;
  void sceneUnloading(Scene&) override { shakes_.clear(); }
  // How many elements are shaking now.
  size_t shaking() const { return shakes_.size(); }

 private:
  struct Shake {
    uint32_t object;
    uint32_t generation;
    Vec2 rest;  // the rect's own offset, given back at the end
    int frame = 0;
  };
  std::vector<Shake> shakes_;
};

}  // namespace pk::engine
