#pragma once
// The player's car as a pure step: driving input, speed and dt in; wheel commands out.
// The physics world turns the commands into tyre forces.
#include "engine/core/engine.h"

namespace pk::engine::vehicle {

struct VehicleTuning {
  float motorTorque = 900;      // N·m on each driven wheel at full throttle
  float reverseTorque = 650;    // N·m on each driven wheel backing up
  float brakeTorque = 1600;     // N·m on each wheel, pedal fully down
  float holdTorque = 1800;      // N·m on each wheel standing with no pedal: no creeping
  float handbrakeTorque = 4000; // N·m on each wheel
  float coastTorque = 120;      // N·m engine braking on each wheel rolling with no pedal
  float maxSpeed = 14;          // m/s forward
  float maxReverseSpeed = 4.5f; // m/s backwards
  float maxSteer = 38;          // degrees of the front wheels at parking speed
  float highSpeedSteer = 12;    // degrees at steerFadeSpeed and faster
  float steerFadeSpeed = 16;    // m/s
  float steerRate = 140;        // degrees per second the front wheels turn
  float standstill = 0.35f;     // m/s: slower than this the car stands (gear changes, hold)
};

enum class Gear { Forward, Reverse };

struct VehicleState {
  Gear gear = Gear::Forward;
  float steer = 0;  // degrees the front wheels point now
};

// What the car's body tells the controller.
struct VehicleSensors {
  float forwardSpeed = 0;  // m/s along the car's forward axis; negative backs up
  bool kinematic = false;
};

struct VehicleCommand {
  float motorTorque = 0;  // each driven wheel; negative drives backwards
  float brakeTorque = 0;  // each wheel
  float steerAngle = 0;   // the steering wheels, degrees, positive to the right
};

// The steering limit at a speed: full lock when parking, less when fast.
float steerLimit(const VehicleTuning& tune, float speed);

// One fixed step of the controller. A kinematic car gets no torque at all.
VehicleCommand stepVehicle(const VehicleTuning& tune, VehicleState& state, const DriveInput& input,
                           const VehicleSensors& sensors, float dt);

}  // namespace pk::engine::vehicle
