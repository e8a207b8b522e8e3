// Every level as its file builds it, driven with the real physics: no way out of the area
// but a crash, and a bay that a car set down in it completes.
#include "fixture.h"
#include "game/gameplay/PlayerDetection.h"
#include "gameplay/gameplay_world.h"

namespace pk::test {
namespace {

struct LevelRun : PhysicsFixture {
  void play(int level) {
    CarSelection::Counter = 0;
    chooseLevel(level);
    world.load(sceneOf(level));
  }
  bool shownInHierarchy(const std::string& path) { return world.obj(path).activeInHierarchy(); }
};

TEST_F(LevelRun, FullThrottleEitherWayFromTheStartEndsInACrashOrOnTheGround) {
  for (const LevelPlacement& row : kLevelPlacements) {
    for (float throttle : {1.0f, -1.0f}) {
      SCOPED_TRACE("lv" + std::to_string(row.level) + (throttle > 0 ? " forward" : " reverse"));
      play(row.level);
      float lowest = row.position.y;
      world.engine().input().drive = {throttle, 0, false};
      for (int f = 0; f < 6 * 60 && !PlayerDetection::Over; ++f) {
        world.frames(1);
        lowest = std::min(lowest, world.obj("car1").position().y);
      }
      world.engine().input().drive = {};
      EXPECT_GT(lowest, row.position.y - 2.0f);
      if (!PlayerDetection::Over) {
        // Still driving after 6 s: it must be on its wheels on the level's ground.
        int grounded = 0;
        for (const char* w : {"car1/wheelFL", "car1/wheelFR", "car1/wheelRL", "car1/wheelRR"})
          grounded += data(w).wheelCollider->grounded;
        EXPECT_GE(grounded, 3);
      }
    }
  }
}

TEST_F(LevelRun, ACarSetDownInTheBayCompletesEveryLevel) {
  for (const LevelPlacement& row : kLevelPlacements) {
    std::string lv = "lv" + std::to_string(row.level);
    SCOPED_TRACE(lv);
    play(row.level);
    SceneObject bay = world.obj(lv + "/bay"), car = world.obj("car1");
    car.setPosition(bay.position() + Vec3(0, 0.05f, 0));
    car.setRotation(bay.rotation());
    world.frames(240);
    EXPECT_FALSE(PlayerDetection::Over);
    EXPECT_TRUE(shownInHierarchy("completepanel"));
  }
}

}  // namespace
}  // namespace pk::test
