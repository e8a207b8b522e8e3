// Every car in every bay, set down in the real physics world: the four zones hold exactly
// when the car's body lies inside the bay's painted lines, pointing along the bay within 15
// degrees either way. The expected answer comes from the painted lines and the body box;
// the answer given comes from the zones' flags, through the physics triggers.
#include <cmath>
#include <cstdio>

#include "support/physics_fixture.h"
#include "game/gameplay/ParkingZone.h"
#include "game/gameplay/PlayerDetection.h"
#include "game/state/progress.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

constexpr float kPi = 3.14159265f;

// The space inside the painted lines, in the bay's frame: x across, z along, read from the
// line objects themselves.
struct Inside {
  float left, right, back, front;
};

const engine::RendererData& rendererOf(engine::Scene& s, SceneObject o) {
  return *s.data(o.index()).renderer;
}

Inside paintedLines(engine::Scene& s, SceneObject bay) {
  auto child = [&](SceneObject parent, const std::string& name) {
    for (int i = 0; i < parent.childCount(); ++i)
      if (parent.child(i).name() == name) return parent.child(i);
    ADD_FAILURE() << "no " << name << " in " << parent.path();
    return SceneObject{};
  };
  auto param = [&](SceneObject o, const char* p) { return rendererOf(s, o).params.at(p); };
  SceneObject left = child(bay, "bayLineLeft"), right = child(bay, "bayLineRight"), end = child(bay, "bayLineEnd");
  // The open end: where the rear corners' stretches of side line stop.
  SceneObject rearSide = child(child(bay, "bayCorner2"), "side");
  float rearZ = child(bay, "bayCorner2").localPosition().z + rearSide.localPosition().z;
  return {left.localPosition().x + param(left, "width") / 2, right.localPosition().x - param(right, "width") / 2,
          rearZ - param(rearSide, "length") / 2, end.localPosition().z - param(end, "length") / 2};
}

struct Pose {
  const char* what;
  float x, z, yaw;  // the body's middle in the bay's frame, and its heading from the bay's (degrees)
};

// The body (half extents a across, b along) inside the lines, within 15 degrees of the bay's axis.
bool parkedByTheLines(const Inside& in, float a, float b, const Pose& p) {
  float r = p.yaw * kPi / 180;
  float off = std::fmod(std::fabs(p.yaw), 180.0f);
  if (std::min(off, 180 - off) > 15) return false;
  for (float sx : {-a, a})
    for (float sz : {-b, b}) {
      float x = p.x + sx * std::cos(r) + sz * std::sin(r), z = p.z - sx * std::sin(r) + sz * std::cos(r);
      if (x <= in.left || x >= in.right || z <= in.back || z >= in.front) return false;
    }
  return true;
}

// The largest angle at which the body fits, centred, across the lines (0 if it does not).
float fittingAngle(const Inside& in, float a, float b) {
  float half = (in.right - in.left) / 2, deg = 0;
  while (deg < 45 && a * std::cos((deg + 0.1f) * kPi / 180) + b * std::sin((deg + 0.1f) * kPi / 180) < half) deg += 0.1f;
  return deg;
}

struct BayJudging : PhysicsFixture {
  void playWith(int level, int car) {
    CarSelection::Counter = car - 1;
    if (car > 1) world.store().setInt(carOwnedKey(car - 1), 1);
    chooseLevel(level);
    world.load(sceneOf(level));
  }
  bool solid(SceneObject o) {
    for (auto& c : scene().data(o.index()).colliders)
      if (!c.trigger) return true;
    for (int i = 0; i < o.childCount(); ++i)
      if (solid(o.child(i))) return true;
    return false;
  }
  bool floor(SceneObject o) {
    return o.name().rfind("deck", 0) == 0 || o.name().rfind("rampUp", 0) == 0;
  }
  bool held() {
    return parkingPoint::parkOk && parkingPoint1::parkOk && parkingPoint2::parkOk && parkingPoint3::parkOk;
  }
};

TEST_F(BayJudging, TheZonesHoldExactlyWhenTheBodyIsInsideTheLines) {
  constexpr float m = 0.04f;  // how far inside or over a line a near case stands
  int cases = 0, parked = 0;
  for (ParkingMode mode : {ParkingMode::Practice, ParkingMode::Basement, ParkingMode::Road})
    for (int car = 1; car <= 9; ++car) {
      playWith(firstLevel(mode), car);
      SceneObject body = world.obj("car" + std::to_string(car));
      ASSERT_TRUE(body.activeInHierarchy());
      // The car at rest on its wheels at the start: its height over the ground and its tilt.
      world.frames(60);
      const LevelPlacement& first = *findPlacement(mode, firstLevel(mode));
      float restHeight = body.position().y - first.position.y;
      Quat tilt = Quat::fromEuler({0, first.heading, 0}).inverse() * body.rotation();
      const auto& hull = data("car" + std::to_string(car) + "/body").colliders.at(0);
      float a = hull.size.x / 2, b = hull.size.z / 2;

      for (int level = firstLevel(mode); level <= lastLevel(mode); ++level) {
        std::string lvName = "lv" + std::to_string(level);
        SCOPED_TRACE(lvName + " car" + std::to_string(car));
        SceneObject lv = world.obj(lvName);
        for (int l = firstLevel(mode); l <= lastLevel(mode); ++l) world.obj("lv" + std::to_string(l)).setActive(l == level);
        // Only the bay and the floors (the ground, a deck's slab and ramp): nothing else to
        // bump into while the car is set down, and a raised bay still stands on its deck.
        for (int i = 0; i < lv.childCount(); ++i) {
          SceneObject o = lv.child(i);
          if (o.name() != "ground" && o.name() != "bay" && !floor(o) && solid(o)) o.setActive(false);
        }
        world.frames(2);  // the level's colliders join the world
        SceneObject bay = world.obj(lvName + "/bay");
        Inside in = paintedLines(scene(), bay);
        float cx = (in.left + in.right) / 2, cz = (in.back + in.front) / 2;
        float slackX = (in.right - in.left) / 2 - a, slackZ = (in.front - in.back) / 2 - b;
        ASSERT_GT(slackX, 0.2f) << "the widest car has room to spare across the bay";
        ASSERT_GT(slackZ, 0.2f) << "the longest car has room to spare along the bay";
        float fit = fittingAngle(in, a, b);
        const Pose poses[] = {
            {"centred", cx, cz, 0},
            {"reversed", cx, cz, 180},
            {"left, inside", in.left + a + m, cz, 0},
            {"right, inside", in.right - a - m, cz, 0},
            {"forward, inside", cx, in.front - b - m, 0},
            {"back, inside", cx, in.back + b + m, 0},
            {"reversed, forward left, inside", in.left + a + m, in.front - b - m, 180},
            {"reversed, back right, inside", in.right - a - m, in.back + b + m, 180},
            {"over the left line", in.left + a - m, cz, 0},
            {"over the right line", in.right - a + m, cz, 0},
            {"over the end line", cx, in.front - b + m, 0},
            {"out of the way in", cx, in.back + b - m, 0},
            {"reversed, over the end line", cx, in.front - b + m, 180},
            {"reversed, over the left line", in.left + a - m, cz, 180},
            {"crooked within", cx, cz, fit / 2},
            {"crooked within, the other way", cx, cz, -fit / 2},
            {"crooked within, reversed", cx, cz, 180 + fit / 2},
            {"crooked near the lines", cx, cz, std::max(0.0f, fit - 1)},
            {"crooked over the lines", cx, cz, fit + 1},
            {"crooked 16 degrees", cx, cz, 16},
            {"crooked 25 degrees, reversed", cx, cz, 205},
            {"across the bay", cx, cz, 90},
            {"off to the side and crooked", cx + slackX / 2, cz - slackZ / 2, fit / 3},
        };
        Quat bayRot = bay.rotation();
        Vec3 bayPos = bay.position();
        for (const Pose& p : poses) {
          SCOPED_TRACE(p.what);
          bool expected = parkedByTheLines(in, a, b, p);
          // The pose's body middle is the car's object, the body box being centred on it.
          body.setPosition(bayPos + bayRot.rotate(Vec3(p.x, 0, p.z)) + Vec3(0, restHeight, 0));
          body.setRotation(bayRot * Quat::fromEuler({0, p.yaw, 0}) * tilt);
          world.obj("parkImg").image().setFillAmount(0);
          world.frames(2);
          EXPECT_EQ(held(), expected) << "at " << p.x - cx << ", " << p.z - cz << ", " << p.yaw << " deg";
          ASSERT_FALSE(PlayerDetection::Over);
          ++cases;
          parked += expected;
        }
      }
    }
  // Both answers well represented.
  EXPECT_GT(parked, cases / 3);
  EXPECT_LT(parked, cases * 2 / 3);
}

}  // namespace
}  // namespace pk::test
