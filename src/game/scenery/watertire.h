#pragma once
// Spins a prop about its own up axis at a fixed rate.
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class watertire : public Behaviour {
 public:
  void update() override;

  static void describe(ClassBuilder<watertire>& c) {
    c.field("body", &watertire::body).field("speed", &watertire::speed);
  }

  SceneObject body;
  float speed = 4000;  // degrees per second
};

}  // namespace pk
