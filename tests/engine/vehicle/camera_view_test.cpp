// The cameras that follow the car show it: at every bay of every level, with the largest car
// parked either way round, the chase, top and side views see most of the car's outline,
// measured by rays of their own from where each camera ended up, and the bay's marker is
// faded wherever it lies over the car. (The driver's view looks out of the car, not at it.)
#include <cmath>

#include "support/physics_fixture.h"
#include "game/gameplay/level_placement.h"
#include "support/gameplay_world.h"

namespace pk::test {
namespace {

struct CameraView : PhysicsFixture {
  static constexpr int kSuv = 4;  // car5, the longest and tallest of the nine
  static constexpr float kAspect = 16.0f / 9;

  // Corners, edge middles and face middles of the car's solid box, a little inside it.
  std::vector<Vec3> outline(SceneObject car) {
    // The car's solid box is on its body child, beside the corner probes.
    SceneObject body = scene().findRelative(car.index(), "body");
    EXPECT_TRUE(body);
    const engine::ObjectData& d = scene().data(body.index());
    EXPECT_FALSE(d.colliders.empty());
    if (d.colliders.empty()) return {};
    const engine::ColliderData& box = d.colliders.front();
    std::vector<Vec3> out;
    for (int x = -1; x <= 1; ++x)
      for (int y = -1; y <= 1; ++y)
        for (int z = -1; z <= 1; ++z) {
          if (x == 0 && y == 0 && z == 0) continue;
          Vec3 local = box.center + Vec3{box.size.x * 0.45f * float(x), box.size.y * 0.45f * float(y),
                                         box.size.z * 0.45f * float(z)};
          out.push_back(car.position() + car.rotation().rotate(local));
        }
    return out;
  }
  bool inView(SceneObject cam, Vec3 p) {
    Vec3 v = cam.rotation().inverse().rotate(p - cam.position());
    float ty = std::tan(scene().data(cam.index()).camera->fov * 0.5f * kDegToRad);
    return v.z > 0.1f && std::fabs(v.y) < ty * v.z && std::fabs(v.x) < ty * kAspect * v.z;
  }
  bool ofCar(SceneObject hit, SceneObject car) {
    for (SceneObject o = hit; o; o = o.parent())
      if (o == car) return true;
    return false;
  }
  // The share of the outline in the camera's view with nothing but the car in the way.
  float seen(SceneObject cam, SceneObject car) {
    auto points = outline(car);
    int open = 0;
    for (Vec3 p : points) {
      if (!inView(cam, p)) continue;
      Vec3 span = p - cam.position();
      RaycastHit hit;
      open += !physics.raycast(cam.position(), span, span.length(), &hit) || ofCar(hit.object, car);
    }
    return float(open) / float(points.size());
  }
};

TEST_F(CameraView, EveryCameraSeesMostOfTheLargestCarInEveryBay) {
  const char* cams[] = {"driveCam", "driveCam1", "driveCam3"};
  int faded = 0;
  for (const LevelPlacement& row : kLevelPlacements)
    for (float turn : {0.0f, 180.0f}) {
      std::string lv = "lv" + std::to_string(row.level);
      SCOPED_TRACE(lv + (turn ? " reversed" : ""));
      world.store().setInt("car5", 1);
      CarSelection::Counter = kSuv;
      chooseLevel(row.level);
      world.load(sceneOf(row.level));
      SceneObject bay = world.obj(lv + "/bay"), car = world.obj("car5"), marker = world.obj(lv + "/bay/bayMarker");
      ASSERT_TRUE(car.activeInHierarchy());
      car.setPosition(bay.position() + Vec3(0, 0.05f, 0));
      car.setRotation(bay.rotation() * Quat::fromEuler({0, turn, 0}));
      world.frames(20);  // settled on its wheels
      for (const char* name : cams) {
        SCOPED_TRACE(name);
        for (const char* other : {"driveCam", "driveCam1", "driveCam2", "driveCam3"}) world.obj(other).setActive(other == std::string(name));
        world.frames(40);
        SceneObject cam = world.obj(name);
        EXPECT_GE(seen(cam, car), 0.9f);
        // Over the car, the marker is faded; where it shows, it is off the car.
        Vec3 m = cam.rotation().inverse().rotate(marker.position() - cam.position());
        Vec3 c = cam.rotation().inverse().rotate(car.position() + car.up() * 0.7f - cam.position());
        bool over = m.z > 0.1f && c.z > m.z && std::hypot(m.x / m.z - c.x / c.z, m.y / m.z - c.y / c.z) < 0.15f;
        if (over) {
          EXPECT_LT(marker.renderer().color(0).a, 0.5f);
          ++faded;
        }
      }
    }
  EXPECT_GT(faded, 20) << "the top view looks down on the marker over the car in most bays";
}

}  // namespace
}  // namespace pk::test
