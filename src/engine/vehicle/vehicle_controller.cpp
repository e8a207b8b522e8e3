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

float steerLimit(const VehicleSpec& spec, float speed) {
  float t = spec.steerFadeSpeed > 0 ? std::clamp(std::abs(speed) / spec.steerFadeSpeed, 0.0f, 1.0f) : 0;
  return spec.maxSteer + (spec.highSpeedSteer - spec.maxSteer) * t;
}

VehicleCommand stepVehicle(const VehicleSpec& spec, VehicleState& state, const DriveInput& input,
                           const VehicleSensors& sensors, float dt) {
  float speed = sensors.forwardSpeed;
  float limit = steerLimit(spec, speed);
  float target = std::clamp(input.steer, -1.0f, 1.0f) * limit;
  float maxTurn = spec.steerRate * dt;
  state.steer += std::clamp(target - state.steer, -maxTurn, maxTurn);
  state.steer = std::clamp(state.steer, -limit, limit);

  VehicleCommand cmd;
  cmd.steerAngle = state.steer;
  if (sensors.kinematic) return cmd;

  float t = std::clamp(input.throttle, -1.0f, 1.0f);
  bool standing = std::abs(speed) < spec.standstill;
  // The automatic box: a pedal held against the gear at a standstill changes direction.
  if (standing && t < 0 && state.gear == Gear::Forward) state.gear = Gear::Reverse;
  if (standing && t > 0 && state.gear == Gear::Reverse) state.gear = Gear::Forward;

  // Pedal in the gear's direction drives; against it, brakes.
  float dir = state.gear == Gear::Forward ? 1.0f : -1.0f;
  float drive = t * dir;            // > 0 drives in the gear's direction
  float along = speed * dir;        // speed in the gear's direction
  if (drive > 0) {
    if (along < -spec.standstill) {
      cmd.brakeTorque = drive * spec.brakeTorque;  // still rolling the other way: stop first
    } else {
      float top = state.gear == Gear::Forward ? spec.maxSpeed : spec.maxReverseSpeed;
      float torque = state.gear == Gear::Forward ? spec.motorTorque : spec.reverseTorque;
      cmd.motorTorque = dir * drive * torque * taper(along, top);
    }
  } else if (drive < 0) {
    cmd.brakeTorque = -drive * spec.brakeTorque;
  } else {
    cmd.brakeTorque = standing ? spec.holdTorque : spec.coastTorque;
  }
  if (input.brake) {
    cmd.motorTorque = 0;
    cmd.brakeTorque = std::max(cmd.brakeTorque, spec.handbrakeTorque);
  }
  return cmd;
}

}  // namespace pk::engine::vehicle
