#pragma once
// Drawn poses between two ticks: a frame drawn part-way into the next tick shows every
// moved object part-way from its pose before the last tick to its pose after it.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine {

class PoseBlend {
 public:
  // Before a tick: the poses to blend from.
  void capture(const Engine& engine);
  // Before drawing: moved objects take the pose `alpha` (0..1) of the way from the captured
  // pose to the tick's own. Undone by restore().
  void apply(Engine& engine, double alpha);
  // After drawing: every object back at the pose of its tick.
  void restore(Engine& engine);

 private:
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  struct Blended {
    uint32_t object;
    Pose own;
  };
  std::vector<std::pair<uint32_t, Pose>> before_;  // objects active before the tick
  std::vector<uint32_t> active_, stack_;
  std::vector<Blended> blended_;
  const Scene* scene_ = nullptr;
  int64_t loads_ = -1;
};

}  // namespace pk::engine
