// The autopilot at the wheel of a real car in the physics world: a side bay between
// parked cars, the same bay shut by a gate, and a bay on a deck up a ramp.
#include <gtest/gtest.h>

#include "engine/autopilot/autopilot.h"
#include "engine/core/loader.h"
#include "engine/level/level_builder.h"
#include "support/physics_fixture.h"

namespace pk::test {
namespace {

using engine::autopilot::Autopilot;

// Counts the zones the player's car is in; held all four for 201 frames, it shows the
// completion panel, as the game's meter would.
class Referee : public Behaviour {
 public:
  static inline int inside = 0;
  int held = 0;
  void update() override {
    held = inside == 4 ? held + 1 : 0;
    if (held == 201) gameObject().child(0).setActive(true);
  }
};
class Zone : public Behaviour {
 public:
  void onTriggerEnter(SceneObject o) override { Referee::inside += o.tag() == "Player"; }
  void onTriggerExit(SceneObject o) override { Referee::inside -= o.tag() == "Player"; }
};

json obstacle(const std::string& name, Vec3 at, Vec3 size) {
  return {{"name", name}, {"layer", 8}, {"position", {at.x, at.y + size.y / 2, at.z}},
          {"components", {{"rigidBody", {{"static", true}}}, {"collider", {{"shape", "box"}, {"size", {size.x, size.y, size.z}}}}}}};
}

// The bay opens towards -x at (5, 16), a car's length deep; parked cars either side.
json lot(bool gated, bool traffic = false) {
  json objects = json::array({ground(), car("car1", {0, 0.05f, 0})});
  objects.push_back(obstacle("parkedLeft", {5.2f, 0, 13.1f}, {4.4f, 1.4f, 1.8f}));
  objects.push_back(obstacle("parkedRight", {5.2f, 0, 18.9f}, {4.4f, 1.4f, 1.8f}));
  objects.push_back(obstacle("backWall", {8.4f, 0, 16}, {0.4f, 1.5f, 14}));
  if (gated) objects.push_back(obstacle("gate", {2.6f, 0, 16}, {0.2f, 1.0f, 4.2f}));
  if (traffic) {
    // A car that goes back and forth across the way in, 8 m ahead of the start.
    objects.push_back({{"name", "route"}, {"children", json::array({{{"name", "a"}, {"position", {-25, 0, 8}}},
                                                                    {{"name", "b"}, {"position", {25, 0, 8}}}})}});
    objects.push_back({{"prefab", "traffic_car"}, {"name", "trafficCar"}, {"position", {-24, 0.05f, 8}},
                       {"euler", {0, 90, 0}}, {"components", {{"traffic", {{"route", "route"}, {"speed", 5}}}}}});
  }
  json zones = json::array();
  const char* names[4] = {"parkingPoint", "parkingPoint1", "parkingPoint2", "parkingPoint3"};
  for (int i = 0; i < 4; ++i)
    zones.push_back({{"name", names[i]},
                     {"position", {i % 2 ? 0.4 : -0.4, 0.3, i / 2 ? 0.9 : -0.9}},
                     {"components", {{"collider", {{"shape", "box"}, {"size", {0.3, 0.6, 0.3}}, {"trigger", true}}}}},
                     {"behaviours", json::array({{{"class", "Zone"}}})}});
  objects.push_back({{"name", "bay"}, {"position", {5, 0, 16}}, {"euler", {0, 90, 0}}, {"children", zones}});
  objects.push_back({{"name", "lot"}});
  objects.push_back({{"name", "referee"},
                     {"behaviours", json::array({{{"class", "Referee"}}})},
                     {"children", json::array({{{"name", "completepanel"}, {"active", false}}})}});
  return objects;
}

struct AutopilotDrive : PhysicsFixture {
  Autopilot pilot{physics, vehicles, &traffic};
  AutopilotDrive() {
    world.registry().add<Referee>("Referee");
    world.registry().add<Zone>("Zone");
    Referee::inside = 0;
    physics.onCollision.push_back([this](uint32_t a, uint32_t b) { pilot.collision(scene(), a, b); });
  }
  float nearestTraffic = 1e9;  // metres between the cars' middles, over the run
  json run(bool gated, bool traffic = false) {
    load(lot(gated, traffic));
    // What the level is, as a level file's builder would tell it: the bay the zones mark.
    engine::level::Level level;
    level.bay = {5, 16, 90, 2.8f, 5.6f};
    scene().addLevel(world.obj("lot").index(), level);
    world.frames(30);
    return json::parse(pilot.drive(
        world.engine(),
        [this, traffic] {
          world.frames(1);
          if (traffic) {
            Vec3 a = world.obj("car1").position(), b = world.obj("trafficCar").position();
            nearestTraffic = std::min(nearestTraffic, distance(a, b));
          }
          return true;
        },
        [this](const engine::DriveInput& d) { world.engine().input().drive = d; }, 60));
  }
};

// A basement level built from its file: a deck up a ramp ahead, its bay to the left beside a
// parked car. The game's bay behaviours give way to the test's zones.
json deckLevel(engine::level::Level* def) {
  json doc = json::parse(R"({
    "theme": "basement", "area": [-10, -6, 10, 34],
    "decks": [{"at": [0, 25], "width": 16, "length": 14, "height": 1.2, "rampLength": 8}],
    "bay": {"at": [-4.6, 27], "heading": -90},
    "parked": [{"at": [-4.6, 30], "heading": -90}]
  })");
  static const json materials = engine::SceneLoader::parseFile(engine::findAssetsDir() / "looks" / "materials.json");
  static const json sky = engine::SceneLoader::parseFile(engine::findAssetsDir() / "looks" / "skybox1.json");
  static const std::string name = "skybox1", path = "looks/skybox1.json";
  auto built = engine::level::LevelBuilder::build(doc, "deck.json", {0, 0, 0, 0, 30}, {materials, name, sky, path});
  std::function<void(json&)> zones = [&](json& o) {
    if (o.contains("behaviours")) {
      if (o.value("name", "").rfind("parkingPoint", 0) == 0) o["behaviours"] = json::array({{{"class", "Zone"}}});
      else o.erase("behaviours");
    }
    if (o.contains("children"))
      for (json& c : o["children"]) zones(c);
  };
  zones(built.object);
  built.object["name"] = "lot";
  *def = built.level;
  return built.object;
}

TEST_F(AutopilotDrive, DrivesUpARampToParkOnTheDeck) {
  engine::level::Level def;
  json objects = json::array({car("car1", {0, 0.05f, 0}), deckLevel(&def)});
  objects.push_back({{"name", "referee"},
                     {"behaviours", json::array({{{"class", "Referee"}}})},
                     {"children", json::array({{{"name", "completepanel"}, {"active", false}}})}});
  load(objects);
  scene().addLevel(world.obj("lot").index(), def);
  world.frames(30);
  json r = json::parse(pilot.drive(
      world.engine(),
      [this] {
        world.frames(1);
        return true;
      },
      [this](const engine::DriveInput& d) { world.engine().input().drive = d; }, 60));
  EXPECT_EQ(r["result"], "completed") << r.dump();
  // On the deck's top, square in the bay.
  Vec3 at = world.obj("car1").position();
  EXPECT_GT(at.y, 1.1f);
  EXPECT_NEAR(at.z, 27, 0.3);
  EXPECT_NEAR(std::abs(world.obj("car1").rotation().rotate(Vec3::forward()).x), 1, 0.02);
}

TEST_F(AutopilotDrive, ParksSquareInASideBayWithoutTouchingAnything) {
  json r = run(false);
  EXPECT_EQ(r["result"], "completed") << r.dump();
  EXPECT_EQ(r["car"], "car1") << r.dump();
  EXPECT_GT(r["clearance"].get<double>(), 0.1);
  EXPECT_LT(r["frames"].get<int>(), 60 * 60);
  // Square in the bay: centred on it, along its axis (either way round).
  Vec3 fwd = world.obj("car1").rotation().rotate(Vec3::forward());
  EXPECT_NEAR(std::abs(fwd.x), 1, 0.01);
  EXPECT_NEAR(world.obj("car1").position().z, 16, 0.3);
  EXPECT_FALSE(data("car1").rigidBody->kinematic);
}

TEST_F(AutopilotDrive, WaitsForTrafficCrossingItsWayAndParksWithoutContact) {
  json r = run(false, true);
  EXPECT_EQ(r["result"], "completed") << r.dump();
  EXPECT_GT(nearestTraffic, 3.5);  // it let the car go by
}

TEST_F(AutopilotDrive, AGatedBayIsReportedBlockedByTheGate) {
  json r = run(true);
  EXPECT_EQ(r["result"], "blocked") << r.dump();
  EXPECT_EQ(r["object"], "gate");
  EXPECT_LT(r["frames"].get<int>(), 5);
  // Nothing moved the car.
  EXPECT_NEAR(world.obj("car1").position().z, 0, 0.05);
}

}  // namespace
}  // namespace pk::test
