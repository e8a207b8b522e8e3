// Level placement: the table itself, and the placement step on the real scenes.
#include <fstream>

#include "engine/core/loader.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

using nlohmann::json;

TEST(PlacementTable, HoldsEachLevelOnceWithItsModeAndSkybox) {
  for (size_t i = 0; i < kLevelPlacements.size(); ++i) {
    const LevelPlacement& row = kLevelPlacements[i];
    SCOPED_TRACE(row.level);
    // Level n sits at index n - 1. expectPlaced() below relies on this order to find its row.
    EXPECT_EQ(row.level, int32_t(i + 1));
    EXPECT_TRUE(levelInMode(row.mode, row.level));
    // The five skies repeat from the first level of each mode. Level 45 is (45 - 43) % 5 + 1 = 3,
    // and level 27 is (27 - 22) % 5 + 1 = 1.
    EXPECT_EQ(row.skybox, (row.level - firstLevel(row.mode)) % 5 + 1);
    EXPECT_TRUE(row.heading == 0 || row.heading == 90 || row.heading == -90 || row.heading == 180);
  }
  // Compared by address: the lookup returns the table's own row, or null when the level is not in
  // the mode asked for.
  EXPECT_EQ(findPlacement(ParkingMode::Road, 45), &kLevelPlacements[44]);
  EXPECT_EQ(findPlacement(ParkingMode::Basement, 45), nullptr);
  EXPECT_EQ(findPlacement(ParkingMode::Road, 0), nullptr);
  // Each value is the float nearest the decimal written.
  EXPECT_EQ(kLevelPlacements[2].position.x, 234.093f);
  EXPECT_EQ(kLevelPlacements[46].position.x, 69.885f);
}

class Placement : public GameplayTest {
 protected:
  // Checks the whole placement step for one level. The tilt gives the expected x and z angles,
  // while the heading comes from the row, so tilt.y is not used.
  void expectPlaced(int level, Vec3 tilt = {}) {
    const LevelPlacement& row = kLevelPlacements[size_t(level - 1)];
    SceneObject car = world.obj("car1");
    EXPECT_EQ(car.position(), row.position);
    Quat want = Quat::fromEuler({tilt.x, row.heading, tilt.z});
    EXPECT_LT(angleBetween(car.rotation(), want), 0.01f);
    for (int k = firstLevel(row.mode); k <= lastLevel(row.mode); ++k)
      EXPECT_EQ(shown("lv" + std::to_string(k)), k == level) << "lv" << k;
    EXPECT_EQ(world.engine().skybox().name, "skybox" + std::to_string(row.skybox));
  }
};

TEST_F(Placement, PutsTheCarAtEveryLevelsStartWithItsObjectAndSkybox) {
  for (int level = 1; level <= 63; ++level) {
    SCOPED_TRACE(level);
    play(level);
    expectPlaced(level);
  }
}

TEST_F(Placement, ALevelOfNoRowOfTheModePlacesNothing) {
  chooseLevel(45);  // RoadLevels.levelNo 45, BasementLevels.levelNo 0
  world.load("Basement");
  SceneObject car = world.obj("car1");
  // Without a row the car stays where the scene file puts it, far below the levels, and no level
  // object is switched on.
  EXPECT_EQ(car.position(), Vec3(0, -200, 0));
  EXPECT_EQ(car.rotation(), Quat::identity());
  for (int k = 22; k <= 42; ++k) EXPECT_FALSE(shown("lv" + std::to_string(k)));
  EXPECT_EQ(world.engine().skybox().name, "skybox1");
}

TEST_F(Placement, Levels25And26ShareAStartButNotTheirLevelOrSky) {
  play(25);
  Vec3 p25 = world.obj("car1").position();
  Quat q25 = world.obj("car1").rotation();
  EXPECT_TRUE(shown("lv25"));
  EXPECT_EQ(world.engine().skybox().name, "skybox4");
  play(26);
  // Compared exactly, with no tolerance: both rows must hold the same numbers.
  EXPECT_EQ(world.obj("car1").position(), p25);
  EXPECT_EQ(world.obj("car1").rotation(), q25);
  EXPECT_TRUE(shown("lv26"));
  EXPECT_FALSE(shown("lv25"));
  EXPECT_EQ(world.engine().skybox().name, "skybox5");
}

TEST_F(Placement, MinusNinetyFacesLikeTwoSeventy) {
  for (int level : {5, 10, 12, 19, 24, 37, 44, 55}) {
    SCOPED_TRACE(level);
    play(level);
    Vec3 forward = world.obj("car1").forward();
    EXPECT_NEAR(forward.x, -1, 1e-5);
    EXPECT_NEAR(forward.z, 0, 1e-5);
    // The quaternions for -90 and 270 degrees have opposite signs in every component yet describe
    // the same rotation, so the angle between them is compared and not their parts.
    EXPECT_LT(angleBetween(world.obj("car1").rotation(), Quat::fromEuler({0, 270, 0})), 0.01f);
  }
}

TEST_F(Placement, PassesOnTheControllerObjectsTilt) {
  // The real scene with its controller object tilted 10 degrees about x.
  json doc;
  std::ifstream(engine::findAssetsDir() / "scenes" / "Road.json") >> doc;
  for (auto& o : doc["objects"])
    if (o.value("name", "") == "GameController") o["euler"] = {10, 0, 0};
  for (int level : {43, 44, 45, 48}) {
    SCOPED_TRACE(level);
    chooseLevel(level);
    // play() is bypassed to load the edited document, so the fixture's level is set by hand.
    level_ = level;
    world.loadJson(doc, "Road", 9);
    // The car takes x and z from the controller object and y from the row: 10 degrees of tilt with
    // the level's own heading.
    expectPlaced(level, {10, 0, 0});
    Vec3 e = world.obj("car1").eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
  }
}

TEST_F(Placement, RestartingLevel57PlacesTheCarAgain) {
  play(57);
  // Moved away first, so the position checked after the restart can only come from a new
  // placement.
  world.obj("car1").setPosition({0, 0, 0});
  ASSERT_TRUE(world.tap("pause"));
  ASSERT_TRUE(world.tap("pasuePanel/restart"));
  world.frames(1);
  EXPECT_EQ(world.obj("car1").position(), Vec3(-120.31f, 527.14f, 2090.26f));
  EXPECT_LT(angleBetween(world.obj("car1").rotation(), Quat::fromEuler({0, 180, 0})), 0.01f);
  EXPECT_TRUE(shown("lv57"));
  EXPECT_EQ(timeScale(), 1.0f);
}

}  // namespace
}  // namespace pk::test
