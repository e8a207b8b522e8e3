/*
 * Turns the body by speed times frame time, whatever the frame rate.
 */
#include "game/scenery/watertire.h"

namespace pk {

void watertire::update() {
  if (!body) return;
  body.rotate(Vec3::up(), speed * clock().deltaTime(), Space::Self);
}

}  // namespace pk
