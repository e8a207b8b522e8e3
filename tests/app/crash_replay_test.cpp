// The crash shown again: what the bodies did in the last seconds, from a camera that sees
// both parties, once the fail panel is up and nothing covers it; any press skips it.
#include "engine/app/crash_replay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/world.h"

namespace pk::test {
namespace {

using engine::CrashReplay;

class Crash : public ::testing::Test {
 protected:
  TestWorld world{false};
  CrashReplay crash;
  bool adCovers = false;

  Crash() {
    crash.covered = [this] { return adCovers; };
    world.engine().addSystem(&crash);
    nlohmann::json body = {{"rigidBody", {{"mass", 1000}}}};
    world.loadJson({{"objects",
                     {{{"name", "car"}, {"tag", "Player"}, {"position", {0, 0, 0}}, {"components", body}},
                      {{"name", "traffic"}, {"position", {40, 0, 0}}, {"components", body}},
                      {{"name", "eye"}, {"position", {0, 5, -10}}, {"components", {{"camera", nlohmann::json::object()}}}},
                      {{"name", "failPanel"}, {"active", false}}}}});
  }
  ~Crash() override { world.engine().shutdown(); }

  SceneObject traffic() { return world.obj("traffic"); }
  // The traffic car drives at the player car, one unit a tick, until they touch at tick `at`.
  void driveInto(int at) {
    for (int t = 0; t < at; ++t) {
      traffic().setPosition({40.0f - float(t), 0, 0});
      world.frames(1);
    }
    // The collision of this tick, and the game freezing the car after it.
    crash.contact(world.obj("car").index(), traffic().index(), {1, 0.5f, 0});
    world.obj("car").rigidBody().setKinematic(true);
    world.frames(1);
  }
};

TEST_F(Crash, ReplaysTheLastSecondsSlowlyOnceThePanelIsUncovered) {
  driveInto(200);
  world.frames(89);
  EXPECT_FALSE(crash.playing()) << "no panel yet";
  world.obj("failPanel").setActive(true);
  adCovers = true;
  world.frames(30);
  EXPECT_FALSE(crash.playing()) << "a full-screen ad is over the panel";
  adCovers = false;
  world.frames(1);
  ASSERT_TRUE(crash.playing());
  EXPECT_EQ(crash.contactPoint(), Vec3(1, 0.5f, 0));

  // It starts two and a half seconds before the contact, with the bodies where they were then.
  double start = crash.moment();
  EXPECT_EQ(start, 200 - CrashReplay::kBefore);
  engine::Scene& scene = world.scene();
  crash.apply(scene);
  float x = traffic().position().x;
  EXPECT_FLOAT_EQ(x, 40.0f - float(200 - CrashReplay::kBefore));
  // The camera holds both parties in front of it.
  SceneObject eye = world.obj("eye");
  Vec3 forward = eye.rotation().rotate(Vec3::forward());
  for (Vec3 p : {world.obj("car").position(), Vec3{1, 0.5f, 0}}) {
    Vec3 to = (p - eye.position()).normalized();
    EXPECT_GT(dot(forward, to), std::cos(25 * kDegToRad));
  }
  crash.restore(scene);
  EXPECT_EQ(traffic().position().x, 40.0f - 199) << "drawing leaves the game's own poses";
  EXPECT_EQ(eye.position(), Vec3(0, 5, -10));

  // A quarter of a tick per tick, and the press that skips is kept from the game.
  world.frames(8);
  EXPECT_DOUBLE_EQ(crash.moment(), start + 8.0 / CrashReplay::kSlowdown);
  engine::InputEvent up;
  up.kind = engine::InputEvent::Kind::PointerUp;
  EXPECT_FALSE(crash.input(up));
  engine::InputEvent press;
  press.kind = engine::InputEvent::Kind::PointerDown;
  EXPECT_TRUE(crash.input(press));
  EXPECT_FALSE(crash.playing());
  EXPECT_FALSE(crash.input(press)) << "after the replay, presses belong to the game";
}

TEST_F(Crash, AScriptsTapSkipsTheReplayAndGoesOnToItsButton) {
  driveInto(100);
  world.obj("failPanel").setActive(true);
  world.frames(1);
  ASSERT_TRUE(crash.playing());
  engine::InputEvent tap;
  tap.kind = engine::InputEvent::Kind::PointerDown;
  tap.id = engine::kScriptPointer;
  EXPECT_FALSE(crash.input(tap));
  EXPECT_FALSE(crash.playing());
}

TEST_F(Crash, PlaysToTheEndOnceAndNotWithoutACrash) {
  // A panel with no crash before it shows nothing.
  world.frames(10);
  world.obj("failPanel").setActive(true);
  world.frames(1);
  EXPECT_FALSE(crash.playing());
  world.obj("failPanel").setActive(false);

  driveInto(60);  // less kept than two and a half seconds: it starts at the first kept tick
  world.obj("failPanel").setActive(true);
  world.frames(1);
  ASSERT_TRUE(crash.playing());
  EXPECT_LE(crash.moment(), 1);
  int ticks = 0;
  while (crash.playing() && ticks < 10000) {
    world.frames(1);
    ++ticks;
  }
  EXPECT_NEAR(ticks, (70 + CrashReplay::kAfter) * CrashReplay::kSlowdown, CrashReplay::kSlowdown * 2);
  world.obj("failPanel").setActive(false);
  world.obj("failPanel").setActive(true);
  world.frames(1);
  EXPECT_FALSE(crash.playing()) << "shown once a scene";
}

}  // namespace
}  // namespace pk::test
