#pragma once
// Keeps a traffic car's wheel model on its physics wheel: spin, steer, sit on the ground.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class AIWheelScript : public Behaviour {
 public:
  void update() override;

  static void describe(ClassBuilder<AIWheelScript>& c) {
    c.field("myWheelCollider", &AIWheelScript::myWheelCollider);
  }

  WheelCollider myWheelCollider;

 private:
  Vec3 Temp;  // working copy of the model's local Euler angles
};

}  // namespace pk
