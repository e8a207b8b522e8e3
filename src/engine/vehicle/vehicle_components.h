#pragma once
// The vehicle module's components: "vehicle" (the player car's tuning) and "vehicleCamera".
#include <limits>
#include <string>
#include <vector>

#include "engine/core/schema.h"
#include "engine/vehicle/vehicle_controller.h"

namespace pk::engine::vehicle {

// A follow camera as the scene gives it: what is left unset (NaN, "") comes from its mode's
// preset, and without a mode the camera's name picks one (vehicle_camera.h).
struct VehicleCameraData {
  static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
  std::string mode;
  float distance = kUnset, height = kUnset, lookHeight = kUnset, lookAhead = kUnset, smooth = kUnset;
  Vec3 offset{kUnset, kUnset, kUnset};
  std::vector<std::string> fade;  // objects by name that fade while they cover the car in this view
};

inline void registerVehicleComponents(ComponentRegistry& r) {
  r.add<VehicleTuning>("vehicle")
      .field("motorTorque", &VehicleTuning::motorTorque).range(0, 1e6)
      .field("reverseTorque", &VehicleTuning::reverseTorque).range(0, 1e6)
      .field("brakeTorque", &VehicleTuning::brakeTorque).range(0, 1e6)
      .field("holdTorque", &VehicleTuning::holdTorque).range(0, 1e6)
      .field("handbrakeTorque", &VehicleTuning::handbrakeTorque).range(0, 1e6)
      .field("coastTorque", &VehicleTuning::coastTorque).range(0, 1e6)
      .field("maxSpeed", &VehicleTuning::maxSpeed).range(0, 200)
      .field("maxReverseSpeed", &VehicleTuning::maxReverseSpeed).range(0, 200)
      .field("maxSteer", &VehicleTuning::maxSteer).range(0, 80)
      .field("highSpeedSteer", &VehicleTuning::highSpeedSteer).range(0, 80)
      .field("steerFadeSpeed", &VehicleTuning::steerFadeSpeed).range(0, 200)
      .field("steerRate", &VehicleTuning::steerRate).range(0, 10000);
  r.add<VehicleCameraData>("vehicleCamera")
      .field("mode", &VehicleCameraData::mode).oneOf({"chase", "top", "driver", "side"})
      .field("distance", &VehicleCameraData::distance).range(0, 1000)
      .field("height", &VehicleCameraData::height).range(-1000, 1000)
      .field("lookHeight", &VehicleCameraData::lookHeight).range(-1000, 1000)
      .field("lookAhead", &VehicleCameraData::lookAhead).range(-1000, 1000)
      .field("offset", &VehicleCameraData::offset)
      .field("smooth", &VehicleCameraData::smooth).range(0, 1000)
      .field("fade", &VehicleCameraData::fade);
}

}  // namespace pk::engine::vehicle
