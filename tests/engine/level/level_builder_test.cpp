// Level files: what a small file builds, and one clear error for each kind of mistake.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <array>

#include "engine/core/loader.h"
#include "engine/level/deck.h"
#include "engine/level/level_builder.h"
#include "support/world.h"

namespace pk {
namespace {

using engine::level::LevelBuilder;
using engine::level::LevelError;
using nlohmann::json;
namespace fs = std::filesystem;

json smallLevel() {
  return json::parse(R"({
    "theme": "yard",
    "bay": {"at": [2, 18], "heading": -90},
    "obstacles": [{"kind": "cone", "at": [4, 10]}, {"kind": "barrier", "at": [-4, 12], "heading": 90}],
    "parked": [{"at": [2, 21.5], "heading": -90}],
    "props": [{"kind": "tree", "at": [-20, 0]}],
    "traffic": [{"route": [[10, 30], [-10, 30], [-10, 0], [10, 0]], "speed": 4}]
  })");
}

const json& lookFile(const std::string& name) {
  static std::map<std::string, json> files;
  auto it = files.find(name);
  if (it == files.end())
    it = files.emplace(name, engine::SceneLoader::parseFile(engine::findAssetsDir() / "looks" / (name + ".json"))).first;
  return it->second;
}

// The level where the game would start it, in one of its looks (skybox2: a dusk with its sun).
LevelBuilder::Built build(const json& doc, const std::string& file = "lv.json", const json* look = nullptr,
                          LevelBuilder::Placement at = {100, 20, -50, 90, 7}) {
  static const std::string name = "skybox2", path = "looks/skybox2.json";
  return LevelBuilder::build(doc, file, at, {lookFile("materials"), name, look ? *look : lookFile(name), path});
}

void expectAt(const json& v, float x, float y, float z) {
  ASSERT_TRUE(v.is_array() && v.size() == 3) << v;
  EXPECT_NEAR(v[0].get<float>(), x, 1e-4f);
  EXPECT_NEAR(v[1].get<float>(), y, 1e-4f);
  EXPECT_NEAR(v[2].get<float>(), z, 1e-4f);
}

const json* child(const json& o, const std::string& name) {
  for (const json& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

TEST(LevelBuilder, PlacesTheLevelAtItsStartWithWhatItsAuthorChose) {
  LevelBuilder::Built built = build(smallLevel());
  const json& o = built.object;
  EXPECT_EQ(o["position"], json({100, 20, -50}));
  EXPECT_EQ(o["euler"], json({0, 90, 0}));
  const json* bay = child(o, "bay");
  ASSERT_TRUE(bay);
  expectAt(bay->at("position"), 2, -0.05f, 18);
  EXPECT_EQ(bay->at("euler"), json({0, -90, 0}));
  int zones = 0;
  for (const json& c : bay->at("children")) zones += c.contains("behaviours");
  EXPECT_EQ(zones, 4);
  for (const char* name : {"cone1", "barrier1", "parkedCar1", "tree1"}) {
    const json* c = child(o, name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->value("layer", 0), 8) << name;
    EXPECT_TRUE(c->at("components").contains("collider")) << name;
  }
  // The traffic car starts on the leg from the last waypoint to the first, heading for it.
  const json* taxi = child(o, "trafficCar1");
  ASSERT_TRUE(taxi);
  expectAt(taxi->at("position"), 10, -0.05f, 9);
  EXPECT_EQ(taxi->at("euler"), json({0, 0, 0}));
  EXPECT_EQ(taxi->at("components")["traffic"]["route"], "../route1");
  // Every material the level names comes with it.
  std::function<void(const json&)> named = [&](const json& n) {
    if (n.contains("components") && n["components"].contains("renderer")) {
      for (const json& m : n["components"]["renderer"].value("materials", json::array()))
        EXPECT_TRUE(o["materials"].contains(m.get<std::string>())) << m;
    }
    for (const json& c : n.value("children", json::array())) named(c);
  };
  named(o);
  // The look's sky comes under the look's name, and its sun shines while the level is shown.
  EXPECT_EQ(o["materials"]["skybox2"], lookFile("skybox2")["sky"]);
  const json* sun = child(o, "sun");
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->at("components")["light"]["color"], "#ffb27a");
  EXPECT_EQ(sun->at("euler"), json({18, 60, 0}));
}

TEST(LevelBuilder, TellsWhatTheLevelIsBesideItsObjects) {
  const engine::level::Level lv = build(smallLevel()).level;
  EXPECT_EQ(lv.number, 7);
  EXPECT_EQ(lv.theme, "yard");
  EXPECT_EQ(std::vector<float>({lv.startX, lv.startY, lv.startZ, lv.heading}), std::vector<float>({100, 20, -50, 90}));
  EXPECT_EQ(std::vector<float>({lv.area.left, lv.area.back, lv.area.right, lv.area.front}),
            std::vector<float>({-15, -8, 15, 40}));
  EXPECT_EQ(std::vector<float>({lv.bay.x, lv.bay.z, lv.bay.heading, lv.bay.width, lv.bay.length}),
            std::vector<float>({2, 18, -90, 2.8f, 5.6f}));
  ASSERT_EQ(lv.obstacles.size(), 3u);
  EXPECT_EQ(lv.obstacles[1].kind, "barrier");
  EXPECT_EQ(lv.obstacles[1].heading, 90);
  EXPECT_EQ(lv.obstacles[2].kind, "parked");
  EXPECT_EQ(lv.obstacles[2].z, 21.5f);
  ASSERT_EQ(lv.routes.size(), 1u);
  EXPECT_EQ(lv.routes[0].points.size(), 4u);
  EXPECT_EQ(lv.routes[0].points[2], std::make_pair(-10.0f, 0.0f));
  EXPECT_EQ(lv.routes[0].speed, 4);
  EXPECT_EQ(lv.look, "skybox2");
  EXPECT_TRUE(lv.ownSun);

  // Under a basement's ceiling the scene's light shines, whatever the sky; a look without a
  // sun leaves the scene's too.
  json basement = smallLevel();
  basement["theme"] = "basement";
  LevelBuilder::Built b = build(basement);
  EXPECT_FALSE(b.level.ownSun);
  EXPECT_FALSE(child(b.object, "sun"));
  json noSun = lookFile("skybox1");
  LevelBuilder::Built n = build(smallLevel(), "lv.json", &noSun);
  EXPECT_FALSE(n.level.ownSun);
  EXPECT_FALSE(child(n.object, "sun"));
}

TEST(LevelBuilder, EveryThemeClosesItsAreaWithObstacles) {
  // The four sides of the area, each met by a layer-8 collider that reaches 0.3 m up.
  for (const char* theme : {"yard", "basement", "street"}) {
    SCOPED_TRACE(theme);
    json doc = smallLevel();
    doc["theme"] = theme;
    doc["area"] = {-12, -6, 14, 30};
    json o = build(doc).object;
    bool left = false, right = false, back = false, front = false;
    for (const json& c : o["children"]) {
      if (c.value("layer", 0) != 8 || !c["components"].contains("collider")) continue;
      const json& col = c["components"]["collider"];
      float x = c["position"][0], y = c["position"][1], z = c["position"][2];
      float yaw = c.contains("euler") ? c["euler"][1].get<float>() : 0;
      float sx = col["size"][0], sy = col["size"][1], sz = col["size"][2];
      if (yaw == 90 || yaw == -90) std::swap(sx, sz);
      float cy = col.contains("center") ? col["center"][1].get<float>() : 0;
      if (y + cy + sy / 2 < 0.3f) continue;
      left |= x + sx / 2 >= -12.5f && x - sx / 2 <= -12 && z - sz / 2 <= -6 && z + sz / 2 >= 30;
      right |= x - sx / 2 <= 14.5f && x + sx / 2 >= 14 && z - sz / 2 <= -6 && z + sz / 2 >= 30;
      back |= z + sz / 2 >= -6.5f && z - sz / 2 <= -6 && x - sx / 2 <= -12 && x + sx / 2 >= 14;
      front |= z - sz / 2 <= 30.5f && z + sz / 2 >= 30 && x - sx / 2 <= -12 && x + sx / 2 >= 14;
    }
    EXPECT_TRUE(left && right && back && front) << left << right << back << front;
  }
}

// Paint lying flat on the road: name prefix, centre x and z, yaw.
std::vector<std::array<float, 3>> painted(const json& o, const std::string& prefix, const char* material = nullptr) {
  std::vector<std::array<float, 3>> out;
  for (const json& c : o["children"]) {
    std::string nm = c.value("name", "");
    if (nm.rfind(prefix, 0) != 0) continue;
    if (material && c["components"]["renderer"]["materials"][0] != material) continue;
    out.push_back({c["position"][0].get<float>(), c["position"][2].get<float>(),
                   c.contains("euler") ? c["euler"][1].get<float>() : 0.0f});
  }
  return out;
}

TEST(LevelBuilder, AOneWayStreetIsPaintedWithItsTrafficsArrowsBetweenItsKerbs) {
  json doc = smallLevel();
  doc["theme"] = "street";
  doc["area"] = {-24, -8, 12, 60};
  // The road between x -10 and 12; a side street's corner block to its left.
  doc["carriageway"] = {{"left", -10}, {"oneWay", 180}};
  doc["obstacles"] = json::array({{{"kind", "pavement"}, {"at", {-17, 10}}, {"width", 14}, {"length", 30}}});
  doc["props"] = json::array({{{"kind", "arrow"}, {"at", {-17, 40}}, {"heading", -90}}});
  json o = build(doc).object;
  // No yellow centre line; white ones split the road at its middle and its quarters.
  EXPECT_TRUE(painted(o, "line", "paintYellow").empty());
  std::set<float> xs;
  for (auto& l : painted(o, "line", "paintWhite"))
    if (l[2] == 0) xs.insert(l[0]);
  EXPECT_EQ(xs, (std::set<float>{-4.5f, 1, 6.5f}));
  // Arrows down the two middle lanes point the traffic's way; the author's own in the side street.
  auto arrows = painted(o, "arrow");
  ASSERT_GE(arrows.size(), 5u);
  for (size_t k = 0; k + 1 < arrows.size(); ++k) {
    EXPECT_TRUE(arrows[k][0] == -1.75f || arrows[k][0] == 3.75f) << arrows[k][0];
    EXPECT_EQ(arrows[k][2], 180);
  }
  EXPECT_EQ(arrows.back(), (std::array<float, 3>{-17, 40, -90}));
  // The block is solid from the ground to a kerb's height, so touching it is a crash like a kerb.
  const json* block = nullptr;  // the theme's own pavements beyond the kerbs come first, and are looks only
  for (const json& c : o["children"])
    if (c.value("name", "").rfind("pavement", 0) == 0 && c.value("layer", 0) == 8) block = &c;
  ASSERT_TRUE(block);
  EXPECT_EQ(block->value("layer", 0), 8);
  const json& col = block->at("components")["collider"];
  float bottom = block->at("position")[1].get<float>() + col["center"][1].get<float>() - col["size"][1].get<float>() / 2;
  EXPECT_NEAR(bottom, -0.05f, 1e-3f);
  EXPECT_GE(bottom + col["size"][1].get<float>(), 0.5f);
  EXPECT_EQ(col["size"][0], 14);
  EXPECT_EQ(col["size"][2], 30);

  // Two-way, the same road is split by the yellow line at its middle.
  doc["carriageway"].erase("oneWay");
  json two = build(doc).object;
  auto yellow = painted(two, "line", "paintYellow");
  ASSERT_EQ(yellow.size(), 1u);
  EXPECT_EQ(yellow[0][0], 1);
  EXPECT_EQ(painted(two, "arrow").size(), 1u);
}

TEST(LevelBuilder, BadLevelFilesNameThePointerAndTheReason) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* pointer;
    const char* reason;
  } cases[] = {
      {"no theme", [](json& d) { d.erase("theme"); }, "", "needs a \"theme\""},
      {"unknown theme", [](json& d) { d["theme"] = "moon"; }, "/theme", "expected one of yard"},
      {"unknown key", [](json& d) { d["bays"] = 1; }, "/bays", "unknown key"},
      // Where a level starts and how it looks are the game's and the look file's, not the level's.
      {"a start of its own", [](json& d) { d["start"] = {1, 2, 3}; }, "/start", "unknown key"},
      {"a sun of its own", [](json& d) { d["sun"] = {{"intensity", 1}}; }, "/sun", "unknown key"},
      {"no bay", [](json& d) { d.erase("bay"); }, "", "needs a \"bay\""},
      {"bay too narrow", [](json& d) { d["bay"]["width"] = 2.6; }, "/bay/width", "2.74 to 2.90 m wide"},
      {"bay too wide", [](json& d) { d["bay"]["width"] = 3.6; }, "/bay/width", "15 degrees crooked"},
      {"bay too long", [](json& d) { d["bay"]["length"] = 7; }, "/bay/length", "5.60 to 6.60 m long"},
      {"bay at not x z", [](json& d) { d["bay"]["at"] = {1, 2, 3}; }, "/bay/at", "expected [x, z]"},
      {"unknown obstacle", [](json& d) { d["obstacles"][1]["kind"] = "cnoe"; }, "/obstacles/1/kind", "expected one of"},
      {"obstacle without at", [](json& d) { d["obstacles"][0].erase("at"); }, "/obstacles/0", "needs \"at\""},
      {"negative length", [](json& d) { d["obstacles"][1]["length"] = -2; }, "/obstacles/1/length", "above 0"},
      {"length past a float", [](json& d) { d["obstacles"][1]["length"] = 1e39; }, "/obstacles/1/length", "out of range"},
      {"paint out of range", [](json& d) { d["parked"][0]["paint"] = 9; }, "/parked/0/paint", "1..6"},
      {"route of one point", [](json& d) { d["traffic"][0]["route"] = {{1, 2}}; }, "/traffic/0/route", "two waypoints"},
      {"bay outside the area", [](json& d) { d["bay"]["at"] = {2, 60}; }, "/bay/at", "outside the level's area"},
      {"area without room", [](json& d) { d["area"] = {-2, -8, 15, 40}; }, "/area", "room round it"},
      {"a yard's carriageway", [](json& d) { d["carriageway"] = {{"oneWay", 0}}; }, "/carriageway", "only a street"},
      {"a carriageway past the kerb",
       [](json& d) { d["theme"] = "street"; d["carriageway"] = {{"left", -20}}; }, "/carriageway", "inside the area"},
      {"a one-way street without a heading",
       [](json& d) { d["theme"] = "street"; d["carriageway"] = {{"oneWay", true}}; }, "/carriageway/oneWay", "a number"},
      // Each bound is met before the work it bounds.
      {"a cone far out", [](json& d) { d["obstacles"][0]["at"] = {1e36, 10}; }, "/obstacles/0/at/0", "out of range"},
      {"area a thousand km long", [](json& d) { d["area"] = {-15, -8, 15, 1e6}; }, "/area/3", "out of range"},
      {"area past the surroundings", [](json& d) { d["area"] = {-15, -8, 15, 500}; }, "/area", "at most 400 m"},
      {"a building a thousand km high",
       [](json& d) { d["props"][0] = {{"kind", "building"}, {"at", {-30, 0}}, {"height", 1e9}}; }, "/props/0/height",
       "out of range"},
      {"a building past the bound",
       [](json& d) { d["props"][0] = {{"kind", "building"}, {"at", {-30, 0}}, {"height", 5000}}; },
       "/props/0/height", "at most 300 m"},
      {"a paint between two", [](json& d) { d["parked"][0]["paint"] = 2.5; }, "/parked/0/paint", "1..6"},
      // A deck a car reaches up its ramp, with headroom under the ceiling.
      {"a deck too high", [](json& d) { d["decks"] = json::parse(R"([{"at": [0, 20], "height": 2.5, "rampLength": 13}])"); },
       "/decks/0/height", "at most 2.00 m high"},
      {"a ramp too steep", [](json& d) { d["decks"] = json::parse(R"([{"at": [0, 20], "height": 1.2, "rampLength": 5}])"); },
       "/decks/0/rampLength", "1 in 5"},
      {"a ramp past the deck", [](json& d) { d["decks"] = json::parse(R"([{"at": [0, 20], "width": 10, "rampAt": 4}])"); },
       "/decks/0/rampAt", "past the deck's back edge"},
      {"more entries than objects allowed",
       [](json& d) { d["obstacles"] = json::array(); for (size_t n = 0; n <= LevelBuilder::kMaxObjects; ++n) d["obstacles"].push_back({{"kind", "cone"}, {"at", {4, 10}}}); },
       "", "more than 20000 objects"},
      {"a route past the object limit",
       [](json& d) { d["traffic"][0]["route"] = json::array(); for (size_t n = 0; n <= LevelBuilder::kMaxObjects; ++n) d["traffic"][0]["route"].push_back({1, 2}); },
       "", "more than 20000 objects"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = smallLevel();
    c.edit(doc);
    try {
      build(doc, "levels/x.json");
      ADD_FAILURE() << "built";
    } catch (const LevelError& e) {
      EXPECT_EQ(e.file, "levels/x.json");
      EXPECT_EQ(e.pointer, c.pointer);
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
  }
}

TEST(LevelBuilder, BadLookFilesAndStartsNameTheirPlace) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    LevelBuilder::Placement at;
    const char* file;
    const char* pointer;
    const char* reason;
  } cases[] = {
      {"sun of no colour", [](json& l) { l["sun"]["color"] = "orange"; }, {}, "looks/skybox2.json", "/sun/color", "#rrggbb"},
      {"unknown key", [](json& l) { l["fog"] = 1; }, {}, "looks/skybox2.json", "/fog", "unknown key"},
      {"no sky", [](json& l) { l.erase("sky"); }, {}, "looks/skybox2.json", "/sky", "the sky's material"},
      {"a start far past any level", [](json&) {}, {1e10f, 0, 0, 0, 1}, "levels/x.json", "", "start is out of range"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    json look = lookFile("skybox2");
    c.edit(look);
    try {
      build(smallLevel(), "levels/x.json", &look, c.at);
      ADD_FAILURE() << "built";
    } catch (const LevelError& e) {
      EXPECT_EQ(e.file, c.file);
      EXPECT_EQ(e.pointer, c.pointer);
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
  }
}

// Up a deck's ramp the floor rises evenly to the deck's top; beside the ramp and off the deck
// it is the ground, however the deck is turned.
TEST(Deck, TheFloorRisesUpItsRampOntoTheDeck) {
  engine::level::Level::Deck d;
  d.x = 4, d.z = 20, d.width = 10, d.length = 8, d.height = 1.2f, d.rampAt = -2, d.rampWidth = 4, d.rampLength = 8;
  struct Case {
    float u, v, floor;  // in the deck's frame: across, along
  } cases[] = {{0, 0, 1.2f},     {4.9f, 3.9f, 1.2f}, {-4.9f, -3.9f, 1.2f}, {5.2f, 0, 0},  {0, 4.2f, 0},
               {-2, -8, 0.6f},   {-2, -4.1f, 1.185f}, {-3.9f, -11.9f, 0.015f}, {-4.2f, -8, 0}, {0.2f, -8, 0},
               {-2, -12.2f, 0}};
  for (float heading : {0.0f, 90.0f, -30.0f}) {
    d.heading = heading;
    float h = heading * 3.14159265f / 180;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(heading) + " at " + std::to_string(c.u) + ", " + std::to_string(c.v));
      float x = d.x + c.u * std::cos(h) + c.v * std::sin(h), z = d.z - c.u * std::sin(h) + c.v * std::cos(h);
      EXPECT_NEAR(engine::level::floorAt({d}, x, z), c.floor, 1e-3f);
    }
  }
  EXPECT_EQ(engine::level::floorAt({}, 4, 20), 0);
}

// On a deck the bay and what stands there are raised onto its top; a pillar holds up the
// ceiling from the ground through it. Its slab and ramp are floor, its walls obstacles.
TEST(Deck, RaisesTheBayAndWhatStandsOnIt) {
  json doc = smallLevel();
  doc["theme"] = "basement";
  doc["decks"] = json::parse(R"([{"at": [2, 20], "width": 12, "length": 10, "height": 1.2, "rampAt": -2}])");
  doc["obstacles"].push_back({{"kind", "pillar"}, {"at", {6, 22}}});
  doc["obstacles"].push_back({{"kind", "cone"}, {"at", {0, 18}}});
  LevelBuilder::Built b = build(doc);
  const json& o = b.object;
  ASSERT_EQ(b.level.decks.size(), 1u);
  EXPECT_EQ(b.level.decks[0].height, 1.2f);
  auto y = [&](const char* name) { return child(o, name)->at("position")[1].get<float>(); };
  EXPECT_NEAR(y("bay"), -0.05f + 1.2f, 1e-4f);
  EXPECT_NEAR(y("parkedCar1"), -0.05f + 1.2f, 1e-4f);
  EXPECT_NEAR(y("cone2"), -0.05f + 1.2f, 1e-4f);
  EXPECT_NEAR(y("cone1"), -0.05f, 1e-4f);  // on the ground at (4, 10), short of the ramp
  EXPECT_NEAR(y("pillar1"), -0.05f, 1e-4f);
  const json* slab = child(o, "deck1");
  const json* ramp = child(o, "rampUp1");
  ASSERT_TRUE(slab && ramp);
  EXPECT_EQ(slab->value("layer", 0), 0);
  EXPECT_EQ(ramp->value("layer", 0), 0);
  EXPECT_TRUE(ramp->at("children")[0]["components"].contains("collider"));
  int walls = 0;
  for (const json& c : o["children"])
    walls += c.value("name", "").rfind("wall", 0) == 0 && c.value("layer", 0) == 8;
  // The basement's four round its area, five round the deck (its back in two beside the ramp)
  // and two along the ramp.
  EXPECT_EQ(walls, 4 + 5 + 2);
}

TEST(LevelBuilder, ALevelOfTooManyObjectsStopsAtTheEntryThatPassesTheLimit) {
  // Few entries, each of many objects (a building has a band of windows a floor).
  json doc = smallLevel();
  doc["props"] = json::array();
  for (int n = 0; n < 300; ++n) doc["props"].push_back({{"kind", "building"}, {"at", {-30, 0}}, {"height", 300}});
  try {
    build(doc, "levels/x.json");
    ADD_FAILURE() << "built";
  } catch (const LevelError& e) {
    EXPECT_EQ(e.pointer.rfind("/props/", 0), 0u) << e.pointer;
    EXPECT_NE(e.reason.find("more than 20000 objects"), std::string::npos) << e.reason;
  }
}

TEST(LevelObject, TakesItsNameFromTheSceneItsPlaceFromTheGameAndItsLevelFromTheFile) {
  test::TestWorld world;
  world.loadJson({{"objects", {{{"name", "lv45"}, {"active", false}, {"level", "road/45"}}}}});
  SceneObject lv = world.obj("lv45");
  EXPECT_FALSE(lv.activeSelf());
  const LevelPlace* place = world.registry().level("road/45");
  ASSERT_TRUE(place);
  EXPECT_EQ(lv.position(), place->position);
  EXPECT_EQ(lv.position(), (Vec3{-9.16f, 533.88f, 4238.08f}));
  EXPECT_LT(angleBetween(lv.rotation(), Quat::fromEuler({0, 180, 0})), 1e-4f);
  EXPECT_TRUE(world.obj("lv45/bay/parkingPoint3"));
  EXPECT_TRUE(world.scene().materials.count("bayGlow"));
  EXPECT_TRUE(world.scene().materials.count("skybox3"));
  // What the level is, asked of the scene: only while its object is shown.
  EXPECT_EQ(world.scene().shownLevel(), nullptr);
  lv.setActive(true);
  uint32_t object = engine::kNoObject;
  const engine::level::Level* def = world.scene().shownLevel(&object);
  ASSERT_TRUE(def);
  EXPECT_EQ(object, lv.index());
  EXPECT_EQ(def->number, 45);
  EXPECT_EQ(def->theme, "street");
  EXPECT_EQ(def->look, "skybox3");
  EXPECT_EQ(std::make_pair(def->bay.x, def->bay.z), std::make_pair(-12.71f, 20.0f));

  // The scene may not move it, and a missing file names itself.
  engine::SceneLoader loader(engine::findAssetsDir(), world.registry(), world.engine().components());
  auto fails = [&](json obj, const std::string& text) {
    try {
      loader.build({{"objects", {obj}}}, "s.json", "S", 1, nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  };
  fails({{"name", "lv1"}, {"level", "road/45"}, {"position", {0, 0, 0}}}, "s.json: /objects/0/position: a level object");
  fails({{"name", "lv1"}, {"level", "road/99"}}, "s.json: /objects/0/level: the game places no level \"road/99\"");
  world.registry().placeLevel("road/gone", {{}, 0, 1, "skybox1"});
  fails({{"name", "lv1"}, {"level", "road/gone"}}, "gone.json: /: cannot open");
  world.registry().placeLevel("road/44", {{}, 0, 1, "nowhere"});  // a level file that is there, a look that is not
  fails({{"name", "lv1"}, {"level", "road/44"}}, "nowhere.json: /: cannot open");
  // What is wrong with a level is told against its level file, not the scene that names it.
  fs::path assets = fs::temp_directory_path() / ("level-assets-" + std::to_string(::getpid()));
  fs::create_directories(assets / "levels");
  fs::copy(engine::findAssetsDir() / "looks", assets / "looks");
  world.registry().placeLevel("far", {{}, 0, 1, "skybox1"});
  json far = smallLevel();
  far["obstacles"][0]["at"] = {1e36, 10};
  std::ofstream(assets / "levels" / "far.json") << far.dump();
  engine::SceneLoader own(assets, world.registry(), world.engine().components());
  try {
    own.build({{"objects", {{{"name", "lv1"}, {"level", "far"}}}}}, "s.json", "S", 1, nullptr);
    ADD_FAILURE() << "loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.file, (assets / "levels" / "far.json").string());
    EXPECT_EQ(e.pointer, "/obstacles/0/at/0");
  }
  fs::remove_all(assets);
}

}  // namespace
}  // namespace pk
