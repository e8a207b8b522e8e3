/*
 * Keeps the road levels' scene objects as fields and lists them as member pointers, which lets the
 * shared controller pick one by position.
 */
#pragma once
// The controller of the "Road" scene, levels 43-63.
#include "game/gameplay/ModeController.h"

namespace pk {

class RoadModeController : public ModeController<RoadModeController, ParkingMode::Road> {
 public:
  SceneObject lv43, lv44, lv45, lv46, lv47, lv48, lv49, lv50, lv51, lv52, lv53, lv54, lv55, lv56,
      lv57, lv58, lv59, lv60, lv61, lv62, lv63;

  // The level objects in level order, for the shared controller.
  static constexpr std::array<SceneObject RoadModeController::*, 21> levelFields() {
    // Entry i is level i + 43: entry 0 is lv43 and entry 20 is lv63. The size is fixed at 21, so a
    // forgotten entry would still compile and leave a null member pointer at the end.
    return {&RoadModeController::lv43, &RoadModeController::lv44, &RoadModeController::lv45,
            &RoadModeController::lv46, &RoadModeController::lv47, &RoadModeController::lv48,
            &RoadModeController::lv49, &RoadModeController::lv50, &RoadModeController::lv51,
            &RoadModeController::lv52, &RoadModeController::lv53, &RoadModeController::lv54,
            &RoadModeController::lv55, &RoadModeController::lv56, &RoadModeController::lv57,
            &RoadModeController::lv58, &RoadModeController::lv59, &RoadModeController::lv60,
            &RoadModeController::lv61, &RoadModeController::lv62, &RoadModeController::lv63};
  }
};

}  // namespace pk
