#pragma once
// What the loading cover shows while a level is on its way: the level's mode and number,
// its best time, stars and par, a driving tip, and the chosen car turning on a stand.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/registry.h"

namespace pk {

class LoadingCover : public Behaviour {
 public:
  void onEnable() override;
  void update() override;
  void onDisable() override;

  static void describe(ClassBuilder<LoadingCover>& c) {
    c.field("title", &LoadingCover::title)
        .field("best", &LoadingCover::best)
        .field("stars", &LoadingCover::stars)
        .field("tip", &LoadingCover::tip)
        .field("stage", &LoadingCover::stage)
        .field("cars", &LoadingCover::cars)
        .field("carNames", &LoadingCover::carNames)
        .field("hide", &LoadingCover::hide);
  }

  Label title;
  Label best;
  std::vector<SceneObject> stars;     // the three lit stars
  Label tip;
  SceneObject stage;                  // the stand the car turns on, shown with the cover
  std::vector<SceneObject> cars;      // car1..car9 on the stand
  std::vector<SceneObject> carNames;  // their names, in the same order
  SceneObject hide;                   // the screen's backdrop, which would hide the stand

  // The tip shown before level n (1-63).
  static const std::string& tipFor(int32_t level);
  // The car the level will be played with: the garage's choice when it is owned, else the first.
  int32_t chosenCar();

 private:
  void show(int32_t level);
  int32_t shown_ = 0;
};

}  // namespace pk
