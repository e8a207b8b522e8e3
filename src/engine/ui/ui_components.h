#pragma once
// The on-screen controls' components: "pedal", "steeringWheel", "driveControls" (the
// steering buttons' panel) and "shakeOnTap" (a locked element's feedback).
#include <string>

#include "engine/core/schema.h"

namespace pk::engine {

struct PedalData {
  enum class Role { Gas, Brake, Handbrake };
  Role role = Role::Gas;
};

struct SteeringWheelData {
  float maxAngle = 450;     // degrees the wheel turns to full lock
  float returnSpeed = 720;  // degrees per second it comes back when let go
};

struct DriveControlsData {};

struct ShakeOnTapData {
  std::string clip = "locked";
  float volume = 1;
};

inline void registerUiComponents(ComponentRegistry& r) {
  r.add<PedalData>("pedal").field("role", &PedalData::role).oneOf({"gas", "brake", "handbrake"});
  r.add<SteeringWheelData>("steeringWheel")
      .field("maxAngle", &SteeringWheelData::maxAngle).range(1, 3600)
      .field("returnSpeed", &SteeringWheelData::returnSpeed).range(0, 1e6);
  r.add<DriveControlsData>("driveControls");
  r.add<ShakeOnTapData>("shakeOnTap")
      .field("clip", &ShakeOnTapData::clip)
      .field("volume", &ShakeOnTapData::volume).range(0, 4);
}

}  // namespace pk::engine
