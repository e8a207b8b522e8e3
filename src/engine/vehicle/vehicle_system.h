#pragma once
// Drives every active car tagged "Player" that has a "vehicle" component from the engine's
// one driving input (InputState::drive), and turns and places the car's wheel models.
#include <vector>

#include "engine/core/engine.h"
#include "engine/vehicle/vehicle_controller.h"

namespace pk::engine::vehicle {

class VehicleSystem final : public System {
 public:

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void lateUpdate(Scene& scene, float scaledDt) override;
  // Before every fixed physics step: wheel torques and steering from the input.
  void fixedStep(Scene& scene, double dt);

  struct WheelRef {
    uint32_t collider = 0;
    uint32_t model = kNoObject;  // the visible wheel, or none
    Quat modelBase;              // the model's authored local rotation
    float spin = 0;              // degrees about the axle
  };
  struct Car {
    uint32_t object = 0;
    uint32_t generation = 0;
    VehicleTuning tune;
    VehicleState state;
    std::vector<WheelRef> wheels;
  };
  // The car on that object, if it has a "vehicle" component.
  const Car* car(uint32_t object) const;

 private:
  Scene* scene_ = nullptr;
  std::vector<Car> cars_;
};

}  // namespace pk::engine::vehicle
