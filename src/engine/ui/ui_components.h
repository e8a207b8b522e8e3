#pragma once
// The on-screen controls' components: "pedal", "steeringWheel", "driveControls" (the
// steering buttons' panel) and "shakeOnTap" (a locked element's feedback).
#include <string>

#include "engine/core/schema.h"

namespace pk::engine {

struct PedalSpec {
  enum class Role { Gas, Brake, Handbrake };
  Role role = Role::Gas;
};

struct SteeringWheelSpec {
  float maxAngle = 450;     // degrees the wheel turns to full lock
  float returnSpeed = 720;  // degrees per second it comes back when let go
};

struct DriveControlsSpec {};

struct ShakeOnTapSpec {
  std::string clip = "locked";
  float volume = 1;
};

inline void registerUiComponents(ComponentRegistry& r) {
  r.add<PedalSpec>("pedal").field("role", &PedalSpec::role).oneOf({"gas", "brake", "handbrake"});
  r.add<SteeringWheelSpec>("steeringWheel")
      .field("maxAngle", &SteeringWheelSpec::maxAngle).range(1, 3600)
      .field("returnSpeed", &SteeringWheelSpec::returnSpeed).range(0, 1e6);
  r.add<DriveControlsSpec>("driveControls");
  r.add<ShakeOnTapSpec>("shakeOnTap")
      .field("clip", &ShakeOnTapSpec::clip)
      .field("volume", &ShakeOnTapSpec::volume).range(0, 4);
}

}  // namespace pk::engine
