#include "game/gameplay/PlayerDetection.h"

#include "game/gameplay/crash_words.h"

namespace pk {

void PlayerDetection::start() {
  Over = false;
  trafficCarBody = scenes().findAllWithTag("Body");
}

void PlayerDetection::onCollisionEnter(SceneObject other) {
  // Named before the mark changes its look; the first crash is the one the panel tells of.
  if (!Over && (other.layer() == 8 || other.compareTag("Traffic Car")) && hitLabel)
    hitLabel.setText(crashWords(gameObject(), other));
  if (other.layer() == 8) {
    mark(other);
    Over = true;
  }
  if (other.compareTag("Traffic Car")) {
    // Every collected body is marked, not only the car that was hit.
    for (const SceneObject& body : trafficCarBody) mark(body);
    Over = true;
  }
}

void PlayerDetection::mark(SceneObject target) const {
  Renderer r = target.renderer();
  // The scene promises a material and a texture; without them there is nothing to mark.
  if (detectColor.empty() || !r || r.materialCount() == 0) return;
  r.setMainTexture(0, detectColor[0]);
}

}  // namespace pk
