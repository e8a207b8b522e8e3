#include "engine/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

namespace pk::engine::vehicle {

namespace {
// Full torque up to 85% of the top speed, none at it.
float taper(float speed, float top) {
  if (top <= 0) return 0;
  return std::clamp((1 - speed / top) / 0.15f, 0.0f, 1.0f);
}
}  // namespace

float steerLimit(const VehicleTuning& tune, float speed) {
  float t = tune.steerFadeSpeed > 0 ? std::clamp(std::abs(speed) / tune.steerFadeSpeed, 0.0f, 1.0f) : 0;
  return tune.maxSteer + (tune.highSpeedSteer - tune.maxSteer) * t;
}

VehicleCommand stepVehicle(const VehicleTuning& tune, VehicleState& state, const DriveInput& input,
                           const VehicleSensors& sensors, float dt) {
  float speed = sensors.forwardSpeed;
  float limit = steerLimit(tune, speed);
  float target = std::clamp(input.steer, -1.0f, 1.0f) * limit;
  float maxTurn = tune.steerRate * dt;
  state.steer += std::clamp(target - state.steer, -maxTurn, maxTurn);
  state.steer = std::clamp(state.steer, -limit, limit);

  VehicleCommand cmd;
  cmd.steerAngle = state.steer;
  if (sensors.kinematic) return cmd;

  float t = std::clamp(input.throttle, -1.0f, 1.0f);
  bool standing = std::abs(speed) < tune.standstill;
  // The automatic box: a pedal held against the gear at a standstill changes direction.
  if (standing && t < 0 && state.gear == Gear::Forward) state.gear = Gear::Reverse;
  if (standing && t > 0 && state.gear == Gear::Reverse) state.gear = Gear::Forward;

  // Pedal in the gear's direction drives; against it, brakes.
  float dir = state.gear == Gear::Forward ? 1.0f : -1.0f;
  float drive = t * dir;            // > 0 drives in the gear's direction
  float along = speed * dir;        // speed in the gear's direction
  if (drive > 0) {
    if (along < -tune.standstill) {
      cmd.brakeTorque = drive * tune.brakeTorque;  // still rolling the other way: stop first
    } else {
      float top = state.gear == Gear::Forward ? tune.maxSpeed : tune.maxReverseSpeed;
      float torque = state.gear == Gear::Forward ? tune.motorTorque : tune.reverseTorque;
      cmd.motorTorque = dir * drive * torque * taper(along, top);
    }
  } else if (drive < 0) {
    cmd.brakeTorque = -drive * tune.brakeTorque;
  } else {
    cmd.brakeTorque = standing ? tune.holdTorque : tune.coastTorque;
  }
  if (input.brake) {
    cmd.motorTorque = 0;
    cmd.brakeTorque = std::max(cmd.brakeTorque, tune.handbrakeTorque);
  }
  return cmd;
}

}  // namespace pk::engine::vehicle
