#pragma once
// A gameplay scene in the headless world, with the zone and collision events injected.
#include <gtest/gtest.h>

#include <string>

#include "game/garage/car_selection.h"
#include "game/gameplay/level_placement.h"
#include "game/screens/level_selection.h"
#include "support/world.h"

namespace pk::test {

inline const char* sceneOf(int level) {
  return level <= 21 ? "Practice" : level <= 42 ? "Basement" : "Road";
}

inline void chooseLevel(int level) {
  PracticeLevels::levelNo = level >= 1 && level <= 21 ? level : 0;
  BasementLevels::levelNo = level >= 22 && level <= 42 ? level : 0;
  RoadLevels::levelNo = level >= 43 && level <= 63 ? level : 0;
}

class GameplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CarSelection::Counter = 0;
    chooseLevel(0);
  }

  // Loads the level's scene with that level chosen.
  void play(int level) {
    chooseLevel(level);
    world.load(sceneOf(level));
    level_ = level;
  }

  std::string zone(int i) const {
    std::string lv = "lv" + std::to_string(level_);
    return lv + (i == 0 ? "/parkingPoint" : "/parkingPoint" + std::to_string(i));
  }
  // The player car enters (or leaves) zones 0..3 of the level's bay.
  void enter(std::initializer_list<int> zones, const std::string& car = "car1") {
    for (int z : zones) world.trigger(zone(z), car, true);
  }
  void leave(std::initializer_list<int> zones, const std::string& car = "car1") {
    for (int z : zones) world.trigger(zone(z), car, false);
  }
  void holdBay(const std::string& car = "car1") { enter({0, 1, 2, 3}, car); }

  float fill() { return world.obj("parkImg").image().fillAmount(); }
  bool shown(const std::string& path) { return world.obj(path).activeInHierarchy(); }
  float timeScale() { return world.engine().clock().timeScale(); }
  int32_t stored(const std::string& key) { return world.store().getInt(key); }

  // The first object of the level on the obstacle layer.
  SceneObject obstacle() {
    SceneObject lv = world.obj("lv" + std::to_string(level_));
    for (uint32_t i : world.scene().hierarchyOrder()) {
      SceneObject o = world.scene().handle(i);
      if (o.layer() != 8) continue;
      for (SceneObject p = o.parent(); p; p = p.parent())
        if (p == lv) return o;
    }
    ADD_FAILURE() << "no layer-8 object in lv" << level_;
    return {};
  }

  // Holds the bay until the meter completes the level (the frame after the 201st).
  void completeLevel() {
    holdBay();
    world.frames(202);
  }

  TestWorld world;
  int level_ = 0;
};

}  // namespace pk::test
