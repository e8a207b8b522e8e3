/*
 * Supplies the shared mode controller with the 21 level objects of the Basement scene, passing
 * itself as the CRTP argument so that the base can reach these fields.
 */
#pragma once
// The controller of the "Basement" scene, levels 22-42.
#include "game/gameplay/ModeController.h"

namespace pk {

class BasementModeController
    : public ModeController<BasementModeController, ParkingMode::Basement> {
 public:
  SceneObject lv22, lv23, lv24, lv25, lv26, lv27, lv28, lv29, lv30, lv31, lv32, lv33, lv34, lv35,
      lv36, lv37, lv38, lv39, lv40, lv41, lv42;

  // The level objects in level order, for the shared controller.
  static constexpr std::array<SceneObject BasementModeController::*, 21> levelFields() {
    // Position matters: the base indexes this array with the level minus the mode's first level,
    // so level 30 is read at 30 - 22 = 8, lv30. The same offsets build the registered field names,
    // so a swapped pair would bind and show the wrong object.
    return {&BasementModeController::lv22, &BasementModeController::lv23,
            &BasementModeController::lv24, &BasementModeController::lv25,
            &BasementModeController::lv26, &BasementModeController::lv27,
            &BasementModeController::lv28, &BasementModeController::lv29,
            &BasementModeController::lv30, &BasementModeController::lv31,
            &BasementModeController::lv32, &BasementModeController::lv33,
            &BasementModeController::lv34, &BasementModeController::lv35,
            &BasementModeController::lv36, &BasementModeController::lv37,
            &BasementModeController::lv38, &BasementModeController::lv39,
            &BasementModeController::lv40, &BasementModeController::lv41,
            &BasementModeController::lv42};
  }
};

}  // namespace pk
