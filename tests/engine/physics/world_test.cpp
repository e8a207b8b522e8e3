// The physics world: fixed steps, bodies, triggers, collisions, ray casts, activation, teardown.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/physics_fixture.h"

namespace pk::test {
namespace {

using Simulation = PhysicsFixture;

TEST_F(Simulation, BodiesSettleAndKinematicSwitchStopsTheSimulation) {
  load({ground({}, 200, {{"behaviours", json::array({{{"class", "EventLog"}}})}}),
        box("crate", {0, 3, 0}, {1, 1, 1}, 10, {{"behaviours", json::array({{{"class", "EventLog"}}})}}),
        box("held", {4, 3, 0}, {1, 1, 1}, 10, {{"components", {{"rigidBody", {{"kinematic", true}}}}}})});
  seconds(3);
  EXPECT_NEAR(world.obj("crate").position().y, 0.5f, 0.02f);
  EXPECT_NEAR(world.obj("crate").rigidBody().velocity().length(), 0, 0.02f);
  // Resting contact is one collision, not one per step.
  EXPECT_EQ(count(EventLog::log, "crate>hit ground"), 1);
  EXPECT_EQ(count(EventLog::log, "ground>hit crate"), 1);
  EXPECT_FLOAT_EQ(world.obj("held").position().y, 3);

  world.obj("held").rigidBody().setKinematic(false);
  world.obj("crate").rigidBody().setKinematic(true);
  world.obj("crate").setPosition({0, 6, 0});
  seconds(2);
  EXPECT_NEAR(world.obj("held").position().y, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(world.obj("crate").position().y, 6);
  EXPECT_EQ(world.obj("crate").rigidBody().velocity(), Vec3{});
}

// A kinematic ball (radius 0.5) moved by its transform past a 2 m trigger cube at the origin.
struct Sweep {
  const char* name;
  Vec3 from, to;
  int hold;  // frames kept at the end
  int enters, exits;
};

TEST_F(Simulation, TriggerEventsFollowRealOverlapOnce) {
  const Sweep cases[] = {
      {"drive in, just overlapping", {-6, 1, 0}, {-1.3f, 1, 0}, 30, 1, 0},
      {"drive through and out", {-6, 1, 0}, {6, 1, 0}, 30, 1, 1},
      // Past the cube's corner 1 cm clear: the bounding boxes overlap, the shapes do not.
      {"graze the edge without touching", {-3, 1, 5.7212f}, {5.7212f, 1, -3}, 30, 0, 0},
      {"stop fully inside", {-6, 1, 0}, {0, 1, 0}, 240, 1, 0},
  };
  for (const Sweep& c : cases) {
    SCOPED_TRACE(c.name);
    load({zone("zone", {0, 1, 0}, {2, 2, 2}),
          box("probe", c.from, {1, 1, 1}, 10,
              {{"components", {{"rigidBody", {{"kinematic", true}}}, {"collider", {{"shape", "sphere"}}}}},
               {"behaviours", json::array({{{"class", "EventLog"}}})}})});
    EventLog::log.clear();
    for (int f = 0; f <= 120; ++f) {
      world.obj("probe").setPosition(lerp(c.from, c.to, f / 120.0f));
      world.frames(1);
    }
    world.frames(c.hold);
    EXPECT_EQ(count(EventLog::log, "zone>trigger+probe"), c.enters);
    EXPECT_EQ(count(EventLog::log, "probe>trigger+zone"), c.enters);
    EXPECT_EQ(count(EventLog::log, "zone>trigger-probe"), c.exits);
    EXPECT_EQ(count(EventLog::log, "probe>trigger-zone"), c.exits);
  }
}

// A zone's flag that follows its last event is left right when one collider leaves it in
// the same step as another enters.
TEST_F(Simulation, ATriggerHearsWhatLeftBeforeWhatEnteredInOneStep) {
  json ball = {{"components", {{"rigidBody", {{"kinematic", true}}}, {"collider", {{"shape", "sphere"}}}}}};
  load({zone("zone", {0, 1, 0}, {2, 2, 2}), box("a", {0, 1, 0}, {1, 1, 1}, 10, ball),
        box("b", {6, 1, 0}, {1, 1, 1}, 10, ball)});
  world.frames(3);
  EventLog::log.clear();
  world.obj("a").setPosition({-6, 1, 0});
  world.obj("b").setPosition({0, 1, 0});
  world.frames(2);
  std::vector<std::string> zoneLog;
  for (auto& e : EventLog::log)
    if (e.rfind("zone>", 0) == 0) zoneLog.push_back(e);
  EXPECT_EQ(zoneLog, (std::vector<std::string>{"zone>trigger-a", "zone>trigger+b"}));
}

TEST_F(Simulation, CollisionOtherObjectIsTheBodyOwnerElseTheColliderObject) {
  json logs = json::array({{{"class", "EventLog"}}});
  // A cart whose only collider sits on a child; a wall whose collider sits on a child with no body.
  load({ground(),
        {{"name", "cart"}, {"position", {0, 0.5, 0}}, {"components", {{"rigidBody", {{"mass", 50}}}}},
         {"behaviours", logs},
         {"children", json::array({{{"name", "bumper"},
                                    {"components", {{"collider", {{"size", {1, 1, 1}}}}}},
                                    {"behaviours", logs}}})}},
        {{"name", "wall"}, {"position", {4, 1, 0}},
         {"children", json::array({{{"name", "brick"},
                                    {"layer", 8},
                                    {"components", {{"collider", {{"size", {1, 2, 4}}}}}},
                                    {"behaviours", logs}}})}}});
  seconds(0.5);
  for (int run = 1; run <= 2; ++run) {
    world.obj("cart").setPosition({0, 0.5f, 0});
    world.obj("cart").rigidBody().setVelocity({6, 0, 0});
    seconds(1.5);
    EXPECT_EQ(count(EventLog::log, "cart>hit brick"), run);
    EXPECT_EQ(count(EventLog::log, "brick>hit cart"), run);
  }
  for (auto& e : EventLog::log) EXPECT_EQ(e.find("bumper"), std::string::npos) << e;
  EXPECT_EQ(count(EventLog::log, "cart>hit wall"), 0);
}

TEST_F(Simulation, RaysSkipLayerTwoAndTriggersUnlessTheWorldSaysSo) {
  load({ground(), zone("zone", {0, 1, 0}, {2, 2, 2}, false),
        {{"name", "screen"}, {"layer", 2}, {"position", {0, 3, 0}},
         {"components", {{"collider", {{"size", {2, 0.2, 2}}}}}}},
        {{"name", "post"}, {"layer", 8}, {"position", {5, 1, 0}},
         {"components", {{"collider", {{"size", {1, 2, 1}}}}}}}});
  world.frames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.object.name(), "ground");
  EXPECT_NEAR(hit.distance, 5, 1e-3);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4);
  EXPECT_FALSE(physics.raycast({0, 5, 0}, {0, -1, 0}, 4.9f, &hit));
  ASSERT_TRUE(physics.raycast({0, 1, 0}, {1, 0, 0}, 10, &hit));
  EXPECT_EQ(hit.object.name(), "post");
  EXPECT_NEAR(hit.point.x, 4.5f, 1e-3);
  // A ray that starts inside a collider passes out of it without a hit, whichever way.
  for (Vec3 dir : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}}) EXPECT_FALSE(physics.raycast({5, 1, 0}, dir, 5, &hit));

  physics.raysHitTriggers = true;
  ASSERT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.object.name(), "zone");
  EXPECT_NEAR(hit.point.y, 2, 1e-3);
}

// Clearance counts what fails a level (layer 8, traffic cars) level with the body, nothing else.
TEST_F(Simulation, ClearanceIsTheGapToObstaclesAndTrafficAtTheBodysHeight) {
  auto solid = [](const char* name, double x, json extra = json::object()) {
    json o = {{"name", name}, {"position", {x, 0.5, 0}}, {"components", {{"collider", {{"size", {1, 1, 1}}}}}}};
    o.update(extra);
    return o;
  };
  load({ground(),
        {{"name", "car"}, {"position", {0, 0.5, 0}},
         {"components", {{"rigidBody", {{"kinematic", true}}}, {"collider", {{"size", {2, 1, 4}}}}}}},
        solid("post", 4, {{"layer", 8}}),                                  // 2.5 m off the car's side
        solid("plain", 2.2),                                               // no obstacle: 0.7 m, not counted
        solid("overhead", -1.6, {{"layer", 8}, {"position", {-1.6, 4, 0}}}),  // a sign high above
        solid("traffic", -5, {{"tag", "Traffic Car"}})});                 // 3.5 m off the other side
  world.frames(1);
  SceneObject car = world.obj("car");
  EXPECT_NEAR(physics.clearance(car, 10), 2.5, 1e-4);
  EXPECT_NEAR(physics.clearance(car, 1), 1, 1e-6) << "nothing nearer than the distance asked about";
  world.obj("post").setActive(false);
  world.frames(1);
  EXPECT_NEAR(physics.clearance(car, 10), 3.5, 1e-4);
  EXPECT_EQ(physics.clearance(SceneObject(), 10), 10) << "no body: nothing near";
}

TEST_F(Simulation, TriangleMeshesFromTheWorldOrAnObjFile) {
  // Two triangles of a 20 m square, one registered and one read from assets/meshes/.
  physics.meshes["pad"] = {{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2}};
  auto dir = std::filesystem::temp_directory_path() / "pk_physics_mesh_test";
  std::filesystem::create_directories(dir / "meshes");
  std::ofstream(dir / "meshes" / "deck.obj") << "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 3 2\nf 1 4 3\n";
  physics.assetsDir = dir.string();
  auto pad = [](const char* name, const char* mesh, float x) {
    return json{{"name", name}, {"position", {x, 0, 0}}, {"components", {{"collider", {{"shape", "mesh"}, {"mesh", mesh}}}}}};
  };
  load({pad("pad", "pad", 0), pad("deck", "deck", 30), box("a", {0, 2, 0}, {1, 1, 1}, 5), box("b", {30, 2, 0}, {1, 1, 1}, 5)});
  seconds(2);
  EXPECT_NEAR(world.obj("a").position().y, 0.5f, 0.02f);
  EXPECT_NEAR(world.obj("b").position().y, 0.5f, 0.02f);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({30, 5, 5}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.object.name(), "deck");
  std::filesystem::remove_all(dir);
}

TEST_F(Simulation, InactiveObjectsLeaveTheWorldAndComeBack) {
  load({{{"name", "shelf"}, {"position", {0, 2, 0}}, {"components", {{"collider", {{"size", {4, 0.2, 4}}}}}}},
        box("crate", {0, 2.6f, 0}, {1, 1, 1}, 10), box("spare", {8, 5, 0}, {1, 1, 1}, 10)});
  world.obj("spare").setActive(false);
  seconds(1);
  EXPECT_NEAR(world.obj("crate").position().y, 2.6f, 0.02f);
  EXPECT_FLOAT_EQ(world.obj("spare").position().y, 5);  // not simulated while inactive
  EXPECT_FALSE(physics.inWorld(world.obj("spare").index()));

  world.obj("shelf").setActive(false);
  seconds(1);
  EXPECT_LT(world.obj("crate").position().y, 0);

  // Back where it was put while away.
  world.obj("spare").setPosition({8, 10, 0});
  world.obj("spare").setActive(true);
  world.frames(2);
  EXPECT_TRUE(physics.inWorld(world.obj("spare").index()));
  EXPECT_NEAR(world.obj("spare").position().y, 10, 0.1f);
}

TEST_F(Simulation, SameInputsGiveTheSameRunAtAnyFrameRate) {
  auto run = [&](int framesPerSecond) {
    load({ground(), car("car", {0, 0.1f, 0}, 30)});
    float dt = 1.0f / float(framesPerSecond);
    auto frames = [&](float throttle, float steer, double secs) {
      world.engine().input().drive = {throttle, steer, false};
      for (int i = 0; i < int(secs * framesPerSecond + 0.5); ++i) world.engine().frame(dt);
    };
    frames(0, 0, 1);
    frames(1, 0.6f, 2);
    frames(-1, -0.3f, 2);
    frames(0, 0, 1);
    world.engine().input().drive = {};
    std::array<double, 3> p{};
    physics.bodyPosition(world.obj("car").index(), p.data());
    return std::make_pair(p, physics.stepsRun());
  };
  auto a = run(60), b = run(60), c = run(30);
  EXPECT_EQ(a.second, 300);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_GT(std::hypot(a.first[0], a.first[2]), 2.0);  // it did go somewhere

  // A frozen clock nearly stops the steps.
  world.engine().clock().setTimeScale(0.01f);
  int64_t before = physics.stepsRun();
  world.frames(120);
  EXPECT_EQ(physics.stepsRun() - before, 1);
  world.engine().clock().setTimeScale(1);
}

TEST_F(Simulation, FarFromTheOriginACarRestsAndDrivesAsAtTheOrigin) {
  auto run = [&](Vec3 at, bool driveIt) {
    load({ground(at, 300), car("car", at + Vec3{0, 0.05f, 0}, 20)});
    seconds(1.5);
    std::array<double, 3> rest{}, end{};
    physics.bodyPosition(world.obj("car").index(), rest.data());
    if (driveIt) {
      drive(1, 0.5f, 120);
      drive(-1, -1, 90);
    }
    seconds(6);
    physics.bodyPosition(world.obj("car").index(), end.data());
    return std::make_pair(rest, end);
  };
  auto [rest, still] = run({2540, 842, 1800}, false);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(still[k], rest[k], 1e-3) << "axis " << k;

  Vec3 shift{4300, 500, 4300};
  auto home = run({}, true).second;
  auto away = run(shift, true).second;
  double s[3] = {shift.x, shift.y, shift.z};
  EXPECT_GT(std::hypot(home[0], home[2]), 3.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(away[k] - s[k], home[k], 0.03) << "axis " << k;
}

TEST_F(Simulation, ATriggerCarriedByABodyReportsOthersNotItsOwnBody) {
  json nose = {{"name", "nose"}, {"position", {0, 0.8, 2.6}},
               {"components", {{"collider", {{"size", {1.6, 0.8, 1}}, {"trigger", true}}}}},
               {"behaviours", json::array({{{"class", "EventLog"}}})}};
  json spoiler = {{"name", "spoiler"}, {"position", {0, 1.4, -1.9}}, {"components", {{"collider", {{"size", {1.6, 0.1, 0.3}}}}}}};
  load({ground(), car("car", {0, 0.05f, 0}, 0, {{"children", json::array({nose, spoiler})}}),
        box("crate", {0, 0.5f, 8}, {1, 1, 1}, 30)});
  seconds(0.5);
  drive(1, 0, 90);
  EXPECT_EQ(count(EventLog::log, "nose>trigger+crate"), 1);
  // The body is rebuilt without the part: its trigger still knows it, and what touched
  // goes on touching without a second enter.
  scene().destroy(world.obj("car/spoiler").index());
  drive(1, 0, 30);
  EXPECT_EQ(count(EventLog::log, "nose>trigger+crate"), 1);
  for (auto& e : EventLog::log) EXPECT_EQ(e.find("nose>trigger+car"), std::string::npos) << e;
}

TEST_F(Simulation, TearsDownWhatIsRemovedReloadedOrLeftAtQuit) {
  json objects = {ground(),
                  zone("bay", {0, 1, 0}, {3, 2, 5}),
                  car("car", {0, 0.05f, 0}, 0, {{"behaviours", json::array({{{"class", "EventLog"}}})}}),
                  box("crate", {6, 0.5f, 0}, {1, 1, 1}, 20)};
  load(objects);
  seconds(0.5);
  EXPECT_EQ(count(EventLog::log, "bay>trigger+car"), 1);
  // A wheel removed rebuilds the car's body without it; the car is still in the bay.
  scene().destroy(world.obj("car/wheelFL").index());
  seconds(0.5);
  EXPECT_EQ(count(EventLog::log, "bay>trigger+car"), 1);
  // A zone removed while the car is inside goes without an exit.
  scene().destroy(world.obj("bay").index());
  seconds(0.5);
  EXPECT_EQ(count(EventLog::log, "bay>trigger-car"), 0);
  drive(1, 0, 30);
  scene().destroy(world.obj("car").index());
  seconds(0.5);
  RaycastHit hit;
  EXPECT_TRUE(physics.raycast({6, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.object.name(), "crate");
  load(objects);  // reload over a running world
  seconds(0.5);
  EXPECT_TRUE(physics.inWorld(world.obj("car").index()));
}  // and the engine unloads the last scene through the world as the fixture goes

}  // namespace
}  // namespace pk::test
