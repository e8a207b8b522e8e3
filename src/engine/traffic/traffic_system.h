#pragma once
// Drives every active object with a "traffic" component along its route.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/traffic/traffic_driver.h"

namespace pk::engine::traffic {

class TrafficSystem final : public System {
 public:
  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  // Before every fixed physics step.
  void fixedStep(Scene& scene, double dt);

  struct Car {
    uint32_t object = 0;
    uint32_t generation = 0;
    TrafficTuning tune;
    TrafficState state;
    uint32_t route = kNoObject;
    bool started = false;            // waypoints read
    std::vector<uint32_t> waypoints; // objects, in route order
    std::vector<uint32_t> wheels;
  };
  const Car* car(uint32_t object) const;

 private:
  Scene* scene_ = nullptr;
  std::vector<Car> cars_;
  std::vector<Vec3> points_;  // reused every step
};

}  // namespace pk::engine::traffic
