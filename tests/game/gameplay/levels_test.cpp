// Every level as its file builds it, driven with the real physics: no way out of the area
// but a crash, and a bay that a car set down in it completes.
#include "support/physics_fixture.h"
#include "game/gameplay/PlayerDetection.h"
#include "support/gameplay_world.h"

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

TEST_F(LevelRun, TrafficKeepsGoingRoundItsRoutes) {
  // Nothing on a route's way, parked cars by the kerb included, stops a traffic car for good.
  int levels = 0;
  for (const LevelPlacement& row : kLevelPlacements) {
    if (row.mode != ParkingMode::Road) continue;
    std::string lv = "lv" + std::to_string(row.level);
    SCOPED_TRACE(lv);
    play(row.level);
    std::vector<SceneObject> cars;
    for (uint32_t i : scene().hierarchyOrder())
      if (SceneObject o = scene().handle(i); o.tag() == "Traffic Car" && o.activeInHierarchy())
        cars.push_back(o);
    if (cars.empty()) continue;
    ++levels;
    std::vector<float> driven(cars.size(), 0);
    std::vector<Vec3> last;
    for (auto& c : cars) last.push_back(c.position());
    for (int step = 0; step < 40 * 2; ++step) {
      world.frames(30);
      for (size_t k = 0; k < cars.size(); ++k) {
        driven[k] += distance(cars[k].position(), last[k]);
        last[k] = cars[k].position();
      }
    }
    for (float d : driven) EXPECT_GT(d, 150.0f);  // 40 s at 5 m/s, the corners slower
  }
  EXPECT_GE(levels, 7);
}

}  // namespace
}  // namespace pk::test
