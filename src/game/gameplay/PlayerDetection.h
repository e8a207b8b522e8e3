#pragma once
// Watches the player car's collisions: a hit on a layer-8 obstacle or a traffic car ends
// the run (static Over), marks what was hit with the crash texture and says on the fail
// panel what it was.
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
        .field("trafficCarBody", &PlayerDetection::trafficCarBody)
        .field("hitLabel", &PlayerDetection::hitLabel);
  }

  static inline bool Over = false;  // the car has crashed in this scene

  std::vector<Texture> detectColor;          // only element 0 is used
  std::vector<SceneObject> trafficCarBody;  // the active "Body" objects at scene start
  Label hitLabel;                            // optional: told what the first crash was into

 private:
  void mark(SceneObject target) const;
};

}  // namespace pk
