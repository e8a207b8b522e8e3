/*
 * Sets the level title once at start, then refreshes speed, reverse sign and camera name each
 * frame, writing to the labels only when the shown value changes.
 */
#include "game/gameplay/PlayHud.h"

#include <cmath>

#include "game/screens/level_selection.h"

namespace pk {

namespace {
// Indexed like cams, so both lists must keep the same order.
const std::array<const char*, 4> kCameraNames = {"CHASE", "TOP", "DRIVER", "SIDE"};
}

std::string PlayHud::levelText(const std::string& scene, int32_t levelNo) {
  int32_t first = scene == "Practice" ? 1 : scene == "Basement" ? 22 : scene == "Road" ? 43 : 0;
  // Each mode spans 21 levels: Basement accepts 22 to 42, and 30 reads as level 9. Anything else
  // gives an empty title.
  if (first == 0 || levelNo < first || levelNo > first + 20) return "";
  std::string mode = scene == "Practice" ? "PRACTICE" : scene == "Basement" ? "BASEMENT" : "ROAD";
  return mode + " - LEVEL " + std::to_string(levelNo - first + 1);
}

void PlayHud::start() {
  std::string scene = scenes().activeName();
  int32_t n = scene == "Practice" ? PracticeLevels::levelNo
              : scene == "Basement" ? BasementLevels::levelNo
                                    : RoadLevels::levelNo;
  level.setText(levelText(scene, n));
  // The car the mode controller showed when the scene loaded.
  player_ = scenes().findWithTag("Player");
  shownSpeed_ = shownCam_ = -1;
  update();
}

void PlayHud::update() {
  RigidBody body = player_.rigidBody();
  Vec3 v = body ? body.velocity() : Vec3{};
  int kmh = int(std::lround(v.length() * 3.6f));
  if (kmh != shownSpeed_) {
    shownSpeed_ = kmh;
    speed.setText(std::to_string(kmh));
  }
  // Projects the velocity on the car's forward direction, so sideways sliding does not count; the
  // threshold keeps the sign from flickering near standstill.
  bool backwards = body && dot(v, player_.forward()) < -reverseSpeed;
  if (reverse && reverse.activeSelf() != backwards) reverse.setActive(backwards);
  for (size_t i = 0; i < cams.size() && i < kCameraNames.size(); ++i)
    if (cams[i].activeSelf()) {
      if (int(i) != shownCam_) {
        shownCam_ = int(i);
        camLabel.setText(kCameraNames[i]);
      }
      // The first active camera names the button, even if several are on.
      break;
    }
}

}  // namespace pk
