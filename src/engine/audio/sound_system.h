#pragma once
// The "sound" component: plays a clip when its object becomes active or when a collision
// begins on it. Attached as a small engine behaviour when a scene loads.
#include "engine/core/engine.h"

namespace pk::engine {

class SoundSystem final : public System {
 public:
  void sceneLoaded(Scene& scene) override;
};

// Reads the engineSound component of the car (defaults when it has none); false when the
// component switches the engine off.
struct EngineTone;
bool readEngineTone(const ObjectData& car, EngineTone* tone);

}  // namespace pk::engine
