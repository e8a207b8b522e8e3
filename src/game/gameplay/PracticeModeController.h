/*
 * Holds the scene objects of 21 levels as separate fields and offers them to the shared mode
 * controller as a table of member pointers, so a level can be reached by its position rather than
 * by its name.
 */
#pragma once
// The controller of the "Practice" scene, levels 1-21.
#include "game/gameplay/ModeController.h"

namespace pk {

class PracticeModeController
    : public ModeController<PracticeModeController, ParkingMode::Practice> {
 public:
  SceneObject lv1, lv2, lv3, lv4, lv5, lv6, lv7, lv8, lv9, lv10, lv11, lv12, lv13, lv14, lv15, lv16,
      lv17, lv18, lv19, lv20, lv21;

  // The level objects in level order, for the shared controller.
  static constexpr std::array<SceneObject PracticeModeController::*, 21> levelFields() {
    // The order carries the level number: entry i is the field of level i + 1, so entry 6 is lv7.
    // A swapped pair would still compile, because the entries have the same type.
    return {&PracticeModeController::lv1,  &PracticeModeController::lv2,
            &PracticeModeController::lv3,  &PracticeModeController::lv4,
            &PracticeModeController::lv5,  &PracticeModeController::lv6,
            &PracticeModeController::lv7,  &PracticeModeController::lv8,
            &PracticeModeController::lv9,  &PracticeModeController::lv10,
            &PracticeModeController::lv11, &PracticeModeController::lv12,
            &PracticeModeController::lv13, &PracticeModeController::lv14,
            &PracticeModeController::lv15, &PracticeModeController::lv16,
            &PracticeModeController::lv17, &PracticeModeController::lv18,
            &PracticeModeController::lv19, &PracticeModeController::lv20,
            &PracticeModeController::lv21};
  }
};

}  // namespace pk
