#pragma once
// What the fail panel says was hit, in a player's words, from the object the car touched.
#include <string>

#include "platform/scene_object.h"

namespace pk {

// `other` is what the player car touched, `car` the player car itself; read before the hit
// object is marked with the crash texture.
std::string crashWords(SceneObject car, SceneObject other);

}  // namespace pk
