// The crash shown again: what the bodies did in the last seconds, from a camera that keeps
// both parties in view, once the fail panel is up and nothing covers it; any press skips it.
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

  driveInto(60);  // less kept than two and a half seconds, and the first of it far apart
  world.obj("failPanel").setActive(true);
  world.frames(1);
  ASSERT_TRUE(crash.playing());
  // It starts once the two were within reach of each other (no colliders, so balls of 2.5 m),
  // counting the eleven ticks before the run-up.
  double start = crash.moment();
  EXPECT_NEAR(start, 11 + 40 - (CrashReplay::kApproach + 5), 1);
  int ticks = 0;
  while (crash.playing() && ticks < 10000) {
    world.frames(1);
    ++ticks;
  }
  EXPECT_NEAR(ticks, (crash.lastMoment() - start) * CrashReplay::kSlowdown, CrashReplay::kSlowdown * 2);
  world.obj("failPanel").setActive(false);
  world.obj("failPanel").setActive(true);
  world.frames(1);
  EXPECT_FALSE(crash.playing()) << "shown once a scene";
}

// A car that runs up a winding way into a long wall, or that a traffic car drives into: in
// every drawn frame of the replay both stand inside the view, clear of its edges and of the
// caption along its top, on the narrowest screen the game takes (4:3).
TEST(CrashFraming, BothPartiesStayInViewInEveryFrame) {
  struct Case {
    const char* what;
    bool traffic;
  };
  for (const Case& c : {Case{"a wall after a winding run-up", false}, Case{"a traffic car", true}}) {
    SCOPED_TRACE(c.what);
    TestWorld world{false};
    CrashReplay crash;
    world.engine().addSystem(&crash);
    auto box = [](Vec3 size, float mass) {
      nlohmann::json body = mass > 0 ? nlohmann::json{{"mass", mass}} : nlohmann::json{{"static", true}};
      return nlohmann::json{{"rigidBody", body},
                            {"collider", {{"shape", "box"}, {"center", {0, size.y / 2, 0}}, {"size", {size.x, size.y, size.z}}}}};
    };
    Vec3 carSize{2.1f, 1.8f, 5.2f}, wallSize{1, 2, 40};
    world.loadJson({{"objects",
                     {{{"name", "car"}, {"tag", "Player"}, {"components", box(carSize, 1500)}},
                      {{"name", "traffic"}, {"position", {60, 0, 0}}, {"components", box(carSize, 1500)}},
                      {{"name", "wall"}, {"position", {3.5, 0, 0}}, {"components", box(wallSize, 0)}},
                      {{"name", "eye"}, {"position", {0, 5, -10}}, {"components", {{"camera", {{"fov", 60}}}}}},
                      {{"name", "failPanel"}, {"active", false}}}}});
    SceneObject car = world.obj("car"), traffic = world.obj("traffic");
    // 18 m/s along x, weaving 8 m either side; the traffic car comes at 10 m/s from ahead.
    const int hit = 170;
    auto carAt = [](int t) {
      float x = -0.3f * float(hit - t);
      return Vec3{x, 0, 8 * std::sin(x / 9)};
    };
    for (int t = 0; t < hit; ++t) {
      Vec3 p = carAt(t), ahead = carAt(t + 1) - p;
      car.setPosition(p);
      car.setRotation(Quat::lookRotation(ahead));
      traffic.setPosition(c.traffic ? Vec3{5.2f + 0.17f * float(hit - t), 0, 0} : Vec3{60, 0, 0});
      traffic.setRotation(Quat::fromEuler({0, -90, 0}));
      world.frames(1);
    }
    Vec3 point = c.traffic ? Vec3{2.6f, 0.6f, 0} : Vec3{3, 0.6f, 0};
    crash.contact(car.index(), (c.traffic ? traffic : world.obj("wall")).index(), point);
    car.rigidBody().setKinematic(true);
    world.frames(100);
    world.obj("failPanel").setActive(true);
    world.frames(1);
    ASSERT_TRUE(crash.playing());

    SceneObject eye = world.obj("eye");
    float ty = std::tan(30 * kDegToRad), tx = ty * 4 / 3;
    int shown = 0;
    double lastMoment = -1;
    while (crash.playing()) {
      crash.apply(world.scene());
      std::vector<Vec3> points;
      for (SceneObject o : c.traffic ? std::vector<SceneObject>{car, traffic} : std::vector<SceneObject>{car})
        for (int k = 0; k < 8; ++k)
          points.push_back(o.position() + o.rotation().rotate({(k & 1 ? 0.5f : -0.5f) * carSize.x, k & 2 ? carSize.y : 0,
                                                               (k & 4 ? 0.5f : -0.5f) * carSize.z}));
      if (!c.traffic) points.push_back(point);
      Quat toEye = eye.rotation().inverse();
      for (Vec3 p : points) {
        Vec3 v = toEye.rotate(p - eye.position());
        ASSERT_GT(v.z, 0.5f) << "moment " << crash.moment();
        EXPECT_LT(std::fabs(v.x) / v.z, tx * 0.95f) << "moment " << crash.moment();
        EXPECT_LT(v.y / v.z, ty * 0.85f) << "under the caption, moment " << crash.moment();
        EXPECT_GT(v.y / v.z, -ty * 0.95f) << "moment " << crash.moment();
      }
      EXPECT_GT(crash.moment(), lastMoment);
      lastMoment = crash.moment();
      crash.restore(world.scene());
      world.frames(1);
      ++shown;
    }
    EXPECT_GT(shown, 3 * 60) << "a replay of some seconds";
    world.engine().shutdown();
  }
}

}  // namespace
}  // namespace pk::test
