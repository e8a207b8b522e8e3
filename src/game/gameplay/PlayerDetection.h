#pragma once
// Watches the player car's collisions: a hit on a layer-8 obstacle or a traffic car ends
// the run (static Over) and marks what was hit with the crash texture.
#include <vector>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class PlayerDetection : public Behaviour {
 public:
  void start() override;
  void onCollisionEnter(SceneObject other) override;

  static void describe(ClassBuilder<PlayerDetection>& c) {
    c.field("detectColor", &PlayerDetection::detectColor)
        .field("trafficCarBody", &PlayerDetection::trafficCarBody);
  }

  static inline bool Over = false;  // the car has crashed in this scene

  std::vector<Texture> detectColor;          // only element 0 is used
  std::vector<SceneObject> trafficCarBody;  // the active "Body" objects at scene start

 private:
  void mark(SceneObject target) const;
};

}  // namespace pk
