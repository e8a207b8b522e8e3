// What the three gameplay scenes must hold for their controller, checked on the loaded
// scene data: bound fields, cars, panels and buttons, and for every level a ground under
// the start, a bay of four zones, and obstacles clear of bay and start (how the zones judge a
// car: tests/game/gameplay/bay_judging_test.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/level/deck.h"
#include "engine/traffic/traffic_components.h"
#include "game/gameplay/BasementModeController.h"
#include "game/gameplay/PracticeModeController.h"
#include "game/gameplay/RoadModeController.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

using engine::ColliderShape;
using engine::ObjectData;
using engine::Scene;

struct Bounds {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void add(Vec3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  bool overlaps(const Bounds& o) const {
    return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z &&
           o.lo.z < hi.z;
  }
};

// A box collider's corners, seen in the frame of `frame` (world position and rotation).
Bounds boxIn(Scene& s, uint32_t object, const engine::ColliderData& c, Vec3 framePos,
             Quat frameRot) {
  Bounds b;
  Vec3 h = c.size * 0.5f;
  for (int k = 0; k < 8; ++k) {
    Vec3 local = c.center + Vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
    Vec3 world = s.worldPosition(object) + s.worldRotation(object).rotate(local);
    b.add(frameRot.inverse().rotate(world - framePos));
  }
  return b;
}

// Whether a box collider, turned as it stands, reaches into `area` (a box in the frame of
// `frame`): the axis-aligned test with its axes first, then its own two horizontal axes,
// so a long wall at an angle to a bay is not taken for a wall across it.
bool reaches(Scene& s, uint32_t object, const engine::ColliderData& c, Vec3 framePos, Quat frameRot,
             const Bounds& area) {
  if (!boxIn(s, object, c, framePos, frameRot).overlaps(area)) return false;
  Quat own = frameRot.inverse() * s.worldRotation(object);
  Vec3 centre = frameRot.inverse().rotate(s.worldPosition(object) +
                                          s.worldRotation(object).rotate(c.center) - framePos);
  Vec3 h = c.size * 0.5f;
  struct Axis {
    Vec3 dir;
    float reach;  // the box's half size along it
  };
  for (Axis a : {Axis{own.rotate({1, 0, 0}), h.x}, Axis{own.rotate({0, 0, 1}), h.z}}) {
    Vec3 axis = a.dir;
    float reach = a.reach;
    float mid = axis.x * centre.x + axis.z * centre.z, lo = 1e30f, hi = -1e30f;
    for (int k = 0; k < 4; ++k) {
      float x = k & 1 ? area.hi.x : area.lo.x, z = k & 2 ? area.hi.z : area.lo.z;
      float p = axis.x * x + axis.z * z;
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    if (mid + reach <= lo || mid - reach >= hi) return false;
  }
  return true;
}

bool hasBehaviour(const ObjectData& d, const std::string& cls) {
  return std::any_of(d.behaviours.begin(), d.behaviours.end(),
                     [&](auto& slot) { return slot.info->name == cls; });
}

bool below(Scene& s, uint32_t i, uint32_t ancestor) {
  for (uint32_t p = s.data(i).parent; p != engine::kNoObject; p = s.data(p).parent)
    if (p == ancestor) return true;
  return false;
}

template <class Controller> void checkBoundFields(Controller& c) {
  SceneObject objects[] = {c.completepanel, c.pasuePanel, c.failPanel, c.driveButtons,
                           c.myButtons,     c.driveCam,   c.driveCam1, c.driveCam2,
                           c.driveCam3,     c.car1,       c.car2,      c.car3,
                           c.car4,          c.car5,       c.car6,      c.car7,
                           c.car8,          c.car9};
  for (SceneObject& o : objects) EXPECT_TRUE(o.valid());
  for (auto member : Controller::levelFields()) EXPECT_TRUE((c.*member).valid());
  EXPECT_TRUE(c.steeringImg.valid());
  EXPECT_TRUE(c.parkImg.valid());
  EXPECT_TRUE(c.LevelScore.valid());
  EXPECT_EQ(c.click.name, "click");
  for (const Material* m : {&c.skybox1, &c.skybox2, &c.skybox3, &c.skybox4, &c.skybox5})
    EXPECT_FALSE(m->name.empty());
  EXPECT_EQ(c.parkImg.fillAmount(), 0.0f);
}

class SceneContent : public GameplayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SceneContent, HoldsWhatTheControllerNeeds) {
  std::string name = GetParam();
  world.load(name);  // no level chosen: the scene as authored
  Scene& s = world.scene();
  std::string controller = name + "ModeController";

  SceneObject gc = world.obj("GameController");
  EXPECT_EQ(gc.rotation(), Quat::identity());
  Behaviour* b = s.data(gc.index()).behaviours.at(0).behaviour.get();
  if (name == "Practice") checkBoundFields(*dynamic_cast<PracticeModeController*>(b));
  if (name == "Basement") checkBoundFields(*dynamic_cast<BasementModeController*>(b));
  if (name == "Road") checkBoundFields(*dynamic_cast<RoadModeController*>(b));

  for (const char* m : {"carGlass", "tyre", "skybox1", "skybox5"})
    EXPECT_TRUE(s.materials.count(m)) << m;
  EXPECT_TRUE(s.data(world.obj("Click").index()).audioSource.has_value());
  EXPECT_TRUE(shown("driveCam"));
  for (const char* cam : {"driveCam1", "driveCam2", "driveCam3"}) EXPECT_FALSE(shown(cam));

  // Cars: tagged, watched, each in its own paint, the first one alone active.
  std::set<std::string> paints;
  for (int k = 1; k <= 9; ++k) {
    SceneObject car = world.obj("car" + std::to_string(k));
    EXPECT_EQ(car.tag(), "Player");
    EXPECT_EQ(car.activeSelf(), k == 1);
    EXPECT_TRUE(hasBehaviour(s.data(car.index()), "PlayerDetection"));
    SceneObject body = world.obj("car" + std::to_string(k) + "/body");
    paints.insert(s.data(body.index()).renderer->materials.at(0).name);
  }
  EXPECT_EQ(paints.size(), 9u);

  // Panels start hidden and carry the ad hook; their buttons are named by operation.
  for (const char* panel : {"completepanel", "pasuePanel", "failPanel"}) {
    SceneObject p = world.obj(panel);
    EXPECT_FALSE(p.activeSelf()) << panel;
    EXPECT_TRUE(hasBehaviour(s.data(p.index()), "Panel_Ads")) << panel;
  }
  int buttons = 0;
  for (uint32_t i : s.hierarchyOrder()) {
    const ObjectData& d = s.data(i);
    if (!d.button) continue;
    ++buttons;
    // The pause panel's settings are the main menu's own panel, with its own behaviour.
    if (d.button->binding.rfind("SettingsPanel.", 0) == 0) continue;
    EXPECT_EQ(d.button->binding, controller + "." + d.name);
  }
  EXPECT_GE(buttons, 11);
}

TEST_P(SceneContent, EveryLevelHasGroundABayAndObstacles) {
  std::string name = GetParam();
  world.load(name);
  Scene& s = world.scene();
  ParkingMode mode = name == "Practice" ? ParkingMode::Practice
                     : name == "Basement" ? ParkingMode::Basement
                                          : ParkingMode::Road;
  const char* zones[] = {"parkingPoint", "parkingPoint1", "parkingPoint2", "parkingPoint3"};

  for (int level = firstLevel(mode); level <= lastLevel(mode); ++level) {
    std::string lvName = "lv" + std::to_string(level);
    SCOPED_TRACE(lvName);
    SceneObject lv = world.obj(lvName);
    EXPECT_FALSE(lv.activeSelf());
    const LevelPlacement& row = *findPlacement(mode, level);
    Quat start = Quat::fromEuler({0, row.heading, 0});

    // Ground: a static box under the start position, its top just below it.
    SceneObject ground = world.obj(lvName + "/ground");
    const ObjectData& g = s.data(ground.index());
    ASSERT_EQ(g.colliders.size(), 1u);
    Bounds gb = boxIn(s, ground.index(), g.colliders[0], row.position, start);
    EXPECT_TRUE(gb.lo.x < -2 && gb.hi.x > 2 && gb.lo.z < -3 && gb.hi.z > 3);
    EXPECT_LE(gb.hi.y, 0.0f);
    EXPECT_GT(gb.hi.y, -0.3f);

    // The bay: one zone of each class, triggers, below one bay object.
    SceneObject bay = world.obj(lvName + "/bay");
    Vec3 bayPos = bay.position();
    Quat bayRot = bay.rotation();
    Vec3 toBay = bayPos - row.position;
    EXPECT_LT(std::hypot(toBay.x, toBay.z), 60.0f);
    // On the floor under it: the ground, or a deck's top.
    lv.setActive(true);
    const engine::level::Level* def = s.shownLevel();
    ASSERT_TRUE(def);
    float floor = engine::level::floorAt(def->decks, def->bay.x, def->bay.z);
    lv.setActive(false);
    EXPECT_NEAR(toBay.y, floor - 0.05f, 0.01f);
    for (const char* cls : zones) {
      int found = 0;
      for (uint32_t i : s.hierarchyOrder()) {
        if (!below(s, i, lv.index()) || !hasBehaviour(s.data(i), cls)) continue;
        ++found;
        EXPECT_TRUE(below(s, i, bay.index()));
        const ObjectData& z = s.data(i);
        ASSERT_EQ(z.colliders.size(), 1u);
        EXPECT_TRUE(z.colliders[0].trigger);
      }
      EXPECT_EQ(found, 1) << cls;
    }

    // Obstacles on layer 8: at least one, each with a material to mark, none in the bay
    // or where the car starts.
    Bounds bayArea{{-1.5f, 0.0f, -2.8f}, {1.5f, 2.0f, 2.8f}};
    Bounds startArea{{-1.3f, 0.05f, -2.7f}, {1.3f, 2.0f, 2.7f}};
    int obstacles = 0;
    for (uint32_t i : s.hierarchyOrder()) {
      const ObjectData& d = s.data(i);
      if (!below(s, i, lv.index()) || i == ground.index()) continue;
      // Nothing solid where the car starts or in the bay, obstacles or not.
      for (const auto& c : d.colliders) {
        if (c.trigger) continue;
        EXPECT_FALSE(reaches(s, i, c, bayPos, bayRot, bayArea)) << d.name;
        EXPECT_FALSE(reaches(s, i, c, row.position, start, startArea)) << d.name;
      }
      if (d.layer != 8) continue;
      ++obstacles;
      ASSERT_TRUE(d.renderer.has_value()) << d.name;
      EXPECT_FALSE(d.renderer->materials.empty()) << d.name;
    }
    EXPECT_GE(obstacles, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Gameplay, SceneContent,
                         ::testing::Values("Practice", "Basement", "Road"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

using RoadScene = GameplayTest;

TEST_F(RoadScene, RoadTrafficFollowsRoutesAndPropsSpin) {
  world.load("Road");
  Scene& s = world.scene();
  int traffic = 0, spinners = 0;
  for (uint32_t i : s.hierarchyOrder()) {
    const ObjectData& d = s.data(i);
    spinners += hasBehaviour(d, "watertire");
    if (d.tag != "Traffic Car") continue;
    ++traffic;
    std::string route = d.components.get<engine::traffic::TrafficData>()->route;
    SceneObject r = s.findRelative(i, route);
    ASSERT_TRUE(r) << route;
    EXPECT_TRUE(hasBehaviour(s.data(r.index()), "PathScript"));
    EXPECT_GE(r.childCount(), 2);
  }
  EXPECT_GE(traffic, 2);
  EXPECT_GE(spinners, 1);
}

}  // namespace
}  // namespace pk::test
