// The mode controller on the real gameplay scenes: meter, completion, reward, level marks,
// failure after a crash, the car choice and the coin balance.
#include <climits>

#include "game/gameplay/ParkingZone.h"
#include "game/gameplay/PlayerDetection.h"
#include "game/gameplay/RoadModeController.h"
#include "game/state/progress.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

using Meter = GameplayTest;

// Each row loads the scene afresh, so no zone flag carries over from the row before. The flags as
// they stand when the frame runs decide the result. All four set adds 0.005, so 0.5 becomes 0.505.
// Some but not all set empties the meter, and none set leaves it alone, which is why entering and
// leaving all four keeps 0.5.
TEST_F(Meter, FollowsTheFourZoneFlagsFrameByFrame) {
  struct Case {
    const char* what;
    float before;
    std::initializer_list<int> in;   // zones entered
    std::initializer_list<int> out;  // then left again
    float after;
  };
  const Case cases[] = {
      {"four zones add a step", 0.0f, {0, 1, 2, 3}, {}, 0.005f},
      {"four zones add to a partial meter", 0.5f, {0, 1, 2, 3}, {}, 0.505f},
      {"three zones empty it", 0.5f, {0, 1, 2}, {}, 0.0f},
      {"two zones empty it", 0.5f, {1, 3}, {}, 0.0f},
      {"one zone empties it", 0.5f, {2}, {}, 0.0f},
      {"no zone leaves it", 0.5f, {}, {}, 0.5f},
      {"a zone left again counts as empty", 0.5f, {0, 1, 2, 3}, {0, 1, 2, 3}, 0.5f},
      {"leaving one of four empties it", 0.5f, {0, 1, 2, 3}, {1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(45);
    world.obj("parkImg").image().setFillAmount(c.before);
    enter(c.in);
    leave(c.out);
    // Cleared after the triggers, so the count below covers only what the single frame logs.
    world.log().clear();
    world.frames(1);
    EXPECT_FLOAT_EQ(fill(), c.after);
    EXPECT_EQ(world.log().count("park"), c.in.size() == 4 && c.out.size() == 0 ? 1 : 0);
  }
}

// The zones react to the "Player" tag alone. A traffic car entering must not set a flag, and one
// leaving must not clear a flag that the player's car holds.
TEST_F(Meter, OtherTagsNeitherSetNorClearAZone) {
  play(46);  // a level with traffic
  world.trigger(zone(0), "lv46/trafficCar1", true);
  EXPECT_FALSE(parkingPoint::parkOk);
  holdBay();
  world.trigger(zone(0), "lv46/trafficCar1", false);
  EXPECT_TRUE(parkingPoint::parkOk);
  // A flag, not a count: one "Player" collider leaving clears it while another is inside.
  enter({0});
  leave({0});
  EXPECT_FALSE(parkingPoint::parkOk);
}

// The flags are static members, so they outlive a scene unless its start resets them. The second
// play() has to clear what the first run left behind.
TEST_F(Meter, ZoneFlagsStartClearInEveryScene) {
  play(45);
  holdBay();
  PlayerDetection::Over = true;
  play(45);
  EXPECT_FALSE(parkingPoint::parkOk || parkingPoint1::parkOk || parkingPoint2::parkOk ||
               parkingPoint3::parkOk || PlayerDetection::Over);
  // Four stale flags would show up here as 0.005 after one frame.
  world.frames(1);
  EXPECT_EQ(fill(), 0.0f);
}

TEST_F(Meter, SceneStartUnfreezesTheClockAndKeepsTheController) {
  world.engine().clock().setTimeScale(0.01f);  // left frozen by the scene before
  play(45);
  EXPECT_EQ(timeScale(), 1.0f);
  // Instance() must be the very object that the scene owns in the controller's first behaviour
  // slot, not a copy or one left over from an earlier scene.
  auto& slot = world.scene().data(world.obj("GameController").index()).behaviours.at(0);
  EXPECT_EQ(RoadModeController::Instance(), slot.behaviour.get());
  EXPECT_EQ(RoadModeController::Instance()->playerTag, world.obj("car1"));
  // Gone with its scene; the sanitizer build checks the teardown does no cast past its life.
  world.loadJson({{"objects", nlohmann::json::array()}}, "Other", 2);
  EXPECT_EQ(RoadModeController::Instance(), nullptr);
}

using Completion = GameplayTest;

// On paper 200 steps of 0.005 make 1.0, but the float sum stays just below it, so the 201st frame
// fills the meter. That frame does not complete the level yet: panel, reward and freeze come one
// frame later, 202 held frames in all.
TEST_F(Completion, HappensInTheFrameAfterThe201stHeldFrame) {
  world.store().setInt("TotalScore", 250);
  play(45);
  holdBay();
  world.frames(200);
  EXPECT_LT(fill(), 1.0f);
  world.frames(1);
  EXPECT_GE(fill(), 1.0f);
  EXPECT_FALSE(shown("completepanel"));
  // A full meter alone pays nothing. The balance changes together with the panel, from 250 to
  // 1250.
  EXPECT_EQ(stored("TotalScore"), 250);
  EXPECT_EQ(timeScale(), 1.0f);

  world.frames(1);
  EXPECT_TRUE(shown("completepanel"));
  EXPECT_FALSE(shown("myButtons"));
  EXPECT_FALSE(shown("driveButtons"));
  EXPECT_FALSE(world.obj("steeringImg").image().enabled());
  EXPECT_EQ(world.obj("LevelScore").label().text(), "1000");
  EXPECT_EQ(stored("TotalScore"), 1250);
  EXPECT_EQ(stored("lv45"), 1);
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);
}

// The reward is tied to the scene load, not to the meter. Refilling in the same run leaves the
// balance at 1000, while a restart allows another 1000.
TEST_F(Completion, PaysOncePerLoadAndAgainAfterRestart) {
  play(45);
  completeLevel();
  // An emptied and refilled meter repeats the completion but pays nothing more.
  leave({2});
  world.frames(1);
  EXPECT_TRUE(shown("completepanel"));
  enter({2});
  // A refill needs 201 frames plus one to complete. 205 covers that, so a second payment would
  // have had time to happen.
  world.frames(205);
  EXPECT_EQ(stored("TotalScore"), 1000);
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);

  world.store().values.erase("lv45");
  world.frames(1);
  EXPECT_EQ(stored("lv45"), 1) << "the mark is written in every frame after completion";

  ASSERT_TRUE(world.tap("completepanel/restart"));
  // The tap only asks for the new scene; the load takes effect in the next frame.
  world.frames(1);
  EXPECT_EQ(world.clicks().size(), 0u) << "a fresh scene";
  EXPECT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(shown("completepanel"));
  EXPECT_TRUE(shown("lv45"));
  completeLevel();
  EXPECT_EQ(stored("TotalScore"), 2000);
}

TEST_F(Completion, MarksTheLevelUnlessItIsTheLastOfItsMode) {
  // Modes span 1 to 21, 22 to 42 and 43 to 63. The list takes both ends of each, with 20, 41 and
  // 62 as the neighbours of the unmarked last levels.
  for (int level : {1, 20, 21, 22, 41, 42, 43, 62, 63}) {
    SCOPED_TRACE(level);
    world.store().values.clear();
    play(level);
    completeLevel();
    EXPECT_EQ(stored("TotalScore"), 1000);
    bool last = level == 21 || level == 42 || level == 63;
    // With the store emptied before each level, its size shows exactly what was written:
    // "TotalScore" and the level mark, or "TotalScore" alone for the last level of a mode.
    EXPECT_EQ(world.store().values.size(), last ? 1u : 2u);
    if (!last) {
      EXPECT_EQ(stored("lv" + std::to_string(level)), 1);
    }
  }
}

TEST_F(Completion, ANoLevelRunStillPaysButMarksNothing) {
  world.load("Road");  // RoadLevels.levelNo is 0: no level is placed, the zones are inactive
  // Set after the load, because scene start clears the flags.
  parkingPoint::parkOk = parkingPoint1::parkOk = parkingPoint2::parkOk = parkingPoint3::parkOk =
      true;
  world.frames(202);
  EXPECT_TRUE(shown("completepanel"));
  // The one key is "TotalScore", so no mark for a level 0 is stored.
  EXPECT_EQ(world.store().values.size(), 1u);
  EXPECT_EQ(stored("TotalScore"), 1000);
}

// Adding 1000 to a balance 400 below the limit would overflow by 600, so the sum is held at the
// limit. INT32_MAX - 1000 lands on it exactly and is the largest balance that still gets the whole
// reward.
TEST_F(Completion, TheBalanceStopsAtTheLargest32BitValue) {
  world.store().setInt("TotalScore", INT32_MAX - 400);
  play(45);
  completeLevel();
  EXPECT_EQ(stored("TotalScore"), INT32_MAX);
  EXPECT_EQ(addCoins(INT32_MAX, 1000), INT32_MAX);
  EXPECT_EQ(addCoins(INT32_MAX - 1000, 1000), INT32_MAX);
  EXPECT_EQ(addCoins(0, 1000), 1000);
}

using Failure = GameplayTest;

// At 60 frames a second 1.5 s is 90 frames. The panel is still hidden after 1 + 89 frames and
// comes up in the 91st.
TEST_F(Failure, ShowsThePanel1point5ScaledSecondsAfterTheFirstCrash) {
  play(45);
  SceneObject hit = obstacle();
  world.collide("car1", hit.path());
  world.frames(1);
  EXPECT_TRUE(world.obj("car1").rigidBody().isKinematic());
  EXPECT_EQ(hit.renderer().mainTexture(0).name, "crash");
  // Had this restarted the wait, which is already one frame old, the panel would miss the 91st
  // frame.
  world.collide("car1", hit.path());  // a second crash starts nothing new
  world.frames(89);
  EXPECT_FALSE(shown("failPanel"));
  world.frames(1);
  EXPECT_TRUE(shown("failPanel"));
  EXPECT_FALSE(shown("myButtons"));
  EXPECT_FALSE(shown("driveButtons"));
  EXPECT_FALSE(world.obj("steeringImg").image().enabled());
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);
  EXPECT_EQ(stored("TotalScore"), 0);
}

TEST_F(Failure, WaitsInScaledTime) {
  play(45);
  world.collide("car1", obstacle().path());
  world.frames(1);
  ASSERT_TRUE(world.tap("pause"));
  // 600 frames at scale 0.01 count for 6 normal ones. With the one before the pause and the 89
  // after it that makes 96, past the 91 needed. Without the paused share it would be 90, one
  // short.
  world.frames(600);  // ten real seconds, a tenth of a second of game time
  EXPECT_FALSE(shown("failPanel"));
  ASSERT_TRUE(world.tap("pasuePanel/resume"));
  world.frames(89);
  EXPECT_TRUE(shown("failPanel"));
}

TEST_F(Failure, StaysFailedAfterAResumeOverThePanel) {
  play(45);
  world.collide("car1", obstacle().path());
  world.frames(1);
  ASSERT_TRUE(world.tap("pause"));
  world.frames(9000);  // 1.5 s of game time at the frozen scale: the panel comes up under the pause panel
  ASSERT_TRUE(shown("failPanel"));
  ASSERT_TRUE(world.tap("pasuePanel/resume"));
  // Resume sets the clock running at once. The failed state then has to hide the controls and
  // freeze the clock again in the frames that follow.
  EXPECT_EQ(timeScale(), 1.0f);
  world.frames(120);
  EXPECT_TRUE(shown("failPanel"));
  EXPECT_FALSE(shown("myButtons"));
  EXPECT_FALSE(shown("driveButtons"));
  EXPECT_FALSE(world.obj("steeringImg").image().enabled());
  EXPECT_FLOAT_EQ(timeScale(), 0.01f);
}

// A crash neither clears the zone flags nor stops the meter. 150 + 52 gives the 202 held frames
// that completion needs, while only 52 of the 91 frames before the fail panel have passed.
TEST_F(Failure, ACrashWhileTheBayIsHeldStillLetsTheMeterComplete) {
  play(45);
  holdBay();
  world.frames(150);
  world.collide("car1", obstacle().path());
  world.frames(52);
  EXPECT_TRUE(shown("completepanel"));
  EXPECT_FALSE(shown("failPanel"));
  EXPECT_EQ(stored("TotalScore"), 1000);
  EXPECT_EQ(stored("lv45"), 1);
  // About 38 frames of the wait remain, which take some 3,800 frames at scale 0.01. 4100 leaves a
  // margin.
  world.frames(4100);  // the rest of the 1.5 s at the frozen scale
  EXPECT_TRUE(shown("failPanel"));
  EXPECT_TRUE(shown("completepanel"));
  EXPECT_EQ(stored("TotalScore"), 1000);
}

TEST_F(Failure, ATrafficCarMarksEveryBodyAndOtherObjectsChangeNothing) {
  play(46);
  world.collide("car1", "lv46/ground");
  // Longer than the 91 frames a failure takes to show, so a delayed reaction to the ground would
  // be seen too.
  world.frames(100);
  EXPECT_FALSE(PlayerDetection::Over);
  EXPECT_FALSE(world.obj("car1").rigidBody().isKinematic());

  world.collide("car1", "lv46/trafficCar1");
  EXPECT_TRUE(PlayerDetection::Over);
  EXPECT_EQ(world.obj("lv46/trafficCar1/Body").renderer().mainTexture(0).name, "crash");
  // The second car was never touched. A hit on one traffic car marks the bodies of those collected
  // at scene start.
  EXPECT_EQ(world.obj("lv46/trafficCar2/Body").renderer().mainTexture(0).name, "crash");
  // Inactive levels' traffic was not collected at scene start.
  EXPECT_NE(world.obj("lv49/trafficCar1/Body").renderer().mainTexture(0).name, "crash");
  world.frames(91);
  EXPECT_TRUE(shown("failPanel"));
}

// The name of the object does not settle the text: "wall1" is a fence in level 1 and a wall in
// level 22.
TEST_F(Failure, ThePanelSaysWhatTheFirstCrashWasInto) {
  struct Case {
    int level;
    const char* hit;
    const char* says;
  };
  for (const Case& c : {
           Case{1, "wall1", "You touched the fence"},
           Case{22, "wall1", "You touched the wall"},
           Case{42, "pillar1", "You touched a pillar"},
           Case{57, "jerseyBarrier1", "You touched the barrier"},
           Case{63, "parkedCar2", "You touched a parked car"},
           Case{63, "pavement3", "You touched the kerb"},
           Case{45, "cone1", "You touched a cone"},
           Case{46, "trafficCar1", "A car hit you"},
       }) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.hit);
    play(c.level);
    std::string lv = "lv" + std::to_string(c.level) + "/";
    world.collide("car1", lv + c.hit);
    world.collide("car1", obstacle().path());  // a second crash does not change the story
    world.frames(91);
    ASSERT_TRUE(shown("failPanel"));
    EXPECT_EQ(world.obj("failPanel/reason").label().text(), c.says);
  }
  // Against a traffic car, whoever closed in faster did the hitting.
  for (bool weDrove : {true, false}) {
    play(46);
    SceneObject car = world.obj("car1"), them = world.obj("lv46/trafficCar1");
    // Five metres a second straight at the other car. One side moves and the other stands still,
    // so only the mover closes the gap.
    Vec3 toThem = (them.position() - car.position()).normalized() * 5.0f;
    car.rigidBody().setVelocity(weDrove ? toThem : Vec3{});
    them.rigidBody().setVelocity(weDrove ? Vec3{} : -toThem);
    world.collide("car1", them.path());
    // Read without running a frame: the reason is written at the collision, before the panel is
    // shown.
    EXPECT_EQ(world.obj("failPanel/reason").label().text(), weDrove ? "You drove into a car" : "A car hit you");
  }
}

// Obstacles share materials, so the crash texture must go to the hit object's own renderer.
// Written into the shared material, it would appear on its neighbours as well.
TEST_F(Failure, OnlyTheHitObstacleIsMarked) {
  play(45);
  SceneObject hit = obstacle();
  SceneObject other;
  for (uint32_t i : world.scene().hierarchyOrder()) {
    SceneObject o = world.scene().handle(i);
    // The renderer is tested before its materials are read, because not every object has one.
    // Without a break the loop ends on the last match in hierarchy order.
    if (o.layer() == 8 && !(o == hit) && o.renderer() &&
        world.scene().data(i).renderer->materials[0].name ==
            world.scene().data(hit.index()).renderer->materials[0].name)
      other = o;
  }
  ASSERT_TRUE(other) << "another obstacle sharing the material";
  std::string before = other.renderer().mainTexture(0).name;
  world.collide("car1", hit.path());
  EXPECT_EQ(hit.renderer().mainTexture(0).name, "crash");
  EXPECT_EQ(other.renderer().mainTexture(0).name, before);
}

TEST_F(Failure, RestartGivesACleanRun) {
  play(45);
  world.collide("car1", obstacle().path());
  // Past the 91st frame, so the fail panel and its restart button are up.
  world.frames(100);
  ASSERT_TRUE(world.tap("failPanel/restart"));
  world.frames(1);
  EXPECT_FALSE(PlayerDetection::Over);
  EXPECT_EQ(timeScale(), 1.0f);
  // Again longer than the failure wait, so a pending failure carried over from the crashed run
  // would come out here.
  world.frames(200);
  EXPECT_FALSE(world.obj("car1").rigidBody().isKinematic());
  EXPECT_FALSE(shown("failPanel"));
}

using CarChoice = GameplayTest;

// The counter starts at 0, so 3 asks for "car4". Only a stored value of exactly 1 counts as owned:
// 2 falls back to "car1", and so does counter 9, which is past the last car. "car1" itself needs
// no entry.
TEST_F(CarChoice, ShowsTheChosenCarOnlyWhenOwned) {
  struct Case {
    int counter;
    const char* key;  // store value 1 under it, or another value
    int value;
    const char* shown;  // the one active car
  };
  const Case cases[] = {
      {0, "car4", 0, "car1"}, {3, "car4", 1, "car4"}, {3, "car4", 0, "car1"},
      {3, "car4", 2, "car1"}, {8, "car9", 1, "car9"}, {9, "car9", 1, "car1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.counter) + " " + c.key + "=" + std::to_string(c.value));
    world.store().values.clear();
    world.store().setInt(c.key, c.value);
    // Set before play(), since the car is picked when the scene starts.
    CarSelection::Counter = c.counter;
    play(50);
    // All nine are checked, so a second car left active would fail the row.
    for (int k = 1; k <= 9; ++k) {
      std::string car = "car" + std::to_string(k);
      EXPECT_EQ(shown(car), car == c.shown) << car;
    }
    // The shown car is the one placed and the one that parks.
    const LevelPlacement* row = findPlacement(ParkingMode::Road, 50);
    EXPECT_EQ(world.obj(c.shown).position(), row->position);
    holdBay(c.shown);
    world.frames(1);
    EXPECT_GT(fill(), 0.0f);
  }
}

}  // namespace
}  // namespace pk::test
