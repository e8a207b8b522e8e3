// The traffic wheel model following its wheel collider, against ground in a fixture.
#include <gtest/gtest.h>

#include <optional>

#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;

// Ground under the wheels as the test says; remembers every cast.
class GroundFixture final : public Physics {
 public:
  std::optional<Vec3> ground;  // the hit point, or no ground within reach
  // Mutable because raycast is const in the interface. Casts that miss are counted too.
  mutable int casts = 0;
  mutable Vec3 origin, direction;
  mutable float maxDistance = 0;
  bool raycast(Vec3 o, Vec3 d, float maxDist, RaycastHit* hit) const override {
    ++casts;
    origin = o;
    direction = d;
    maxDistance = maxDist;
    // On a miss the hit is left unwritten, so the caller has to go by the return value.
    if (!ground) return false;
    hit->point = *ground;
    hit->distance = distance(o, *ground);
    return true;
  }
};

// Compares component by component, so angles must be given in the form the engine returns them;
// 350 and -10 would not match.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

const Vec3 kCarAt{4300, 2, -10};
const Vec3 kCarEuler{0, 30, 20};  // turned and rolled, so "down" is not -Y
const Vec3 kWheelLocal{1, 0, 1.5f};

class WheelVisuals : public testing::Test {
 protected:
  // Physics is set before any scene loads, so the first frame already casts against the fixture.
  WheelVisuals() { world.engine().setPhysics(&ground); }

  // Builds a car with a collider, a model that follows it, and Loose, whose script names no
  // collider. The model's angles are local to the car.
  void load(Vec3 modelEuler) {
    auto v = [](Vec3 p) { return json::array({p.x, p.y, p.z}); };
    json doc = {{"objects",
                 {{{"name", "Car"}, {"position", v(kCarAt)}, {"euler", v(kCarEuler)},
                   {"children",
                    {{{"name", "Collider"}, {"position", v(kWheelLocal)},
                      {"components", {{"wheelCollider", {{"radius", 0.4}, {"suspensionDistance", 0.3}}}}}},
                     {{"name", "Model"}, {"euler", v(modelEuler)},
                      {"behaviours", {{{"class", "AIWheelScript"},
                                       {"fields", {{"myWheelCollider", "Car/Collider"}}}}}}},
                     {{"name", "Loose"}, {"position", {1, 2, 3}}, {"euler", {3, 4, 5}},
                      {"behaviours", {{{"class", "AIWheelScript"}}}}}}}}}}};
    world.loadJson(doc);
    model = world.obj("Model");
    // This raw pointer refers to data of the scene just loaded, so each load fetches it again; do
    // not keep a copy across loads.
    wheel = world.scene().data(world.obj("Collider").index()).wheelCollider.operator->();
  }

  // Declared before the world, so it is destroyed after it and the physics pointer stays valid
  // throughout the world's teardown.
  GroundFixture ground;
  test::TestWorld world;
  SceneObject model;
  engine::WheelColliderData* wheel = nullptr;
};

TEST_F(WheelVisuals, SpinsByRpmAndScaledDeltaWhileSteeringEveryFrame) {
  struct Case { float rpm, timeScale, degreesAfter5; };
  // 60 rpm is 360 degrees a second: 30 degrees in five frames of 1/60 s.
  for (Case c : {Case{60, 1, 30}, Case{0, 1, 0}, Case{-60, 1, -30}, Case{60, 0.01f, 0.3f}}) {
    SCOPED_TRACE(testing::Message() << c.rpm << " rpm at scale " << c.timeScale);
    load({10, 0, 0});
    world.engine().clock().setTimeScale(c.timeScale);
    wheel->rpm = c.rpm;
    wheel->steerAngle = 12;
    world.frames(5);
    // Spin adds to the starting 10 degrees, so 60 rpm ends at 40. Steer is 12 in each row, even at
    // 0 rpm or a nearly frozen clock.
    expectNear(model.localEulerAngles(), {10 + c.degreesAfter5, 12, 0}, 2e-3f);
  }
  world.engine().clock().setTimeScale(1);
}

// With a roll of 8, steering 25 gives 17 and -5 gives -13. The starting yaw of -40 is replaced,
// and the second frame does not build on the first.
TEST_F(WheelVisuals, SteerIsTheAngleLessTheModelsRoll) {
  load({0, -40, 8});
  wheel->steerAngle = 25;
  world.frames(1);
  expectNear(model.localEulerAngles(), {0, 17, 8});
  wheel->steerAngle = -5;
  world.frames(1);
  expectNear(model.localEulerAngles(), {0, -13, 8});
}

TEST_F(WheelVisuals, SitsOneRadiusAboveTheGroundOrHangsAtFullTravel) {
  Quat car = Quat::fromEuler(kCarEuler);
  // The car is rolled, so travel is measured along its own up axis; using world Y would miss the
  // expected positions.
  Vec3 up = car.rotate(Vec3::up());
  Vec3 collider = kCarAt + car.rotate(kWheelLocal);

  load({0, 0, 0});
  // 0.55 down lies within the 0.7 reach. The 0.05 sideways shift shows that the model is placed
  // from the hit point, not from a distance along the ray.
  ground.ground = collider - up * 0.55f + Vec3{0.05f, 0, 0};
  world.frames(1);
  EXPECT_EQ(ground.casts, 1) << "one cast per wheel per frame";
  expectNear(ground.origin, collider);
  expectNear(ground.direction, -up);
  EXPECT_NEAR(ground.maxDistance, 0.7f, 1e-5f) << "radius plus suspension distance";
  expectNear(model.position(), *ground.ground + up * 0.4f);

  ground.ground.reset();
  world.frames(1);
  EXPECT_EQ(ground.casts, 2);
  // Without ground the model hangs by the suspension distance of 0.3 alone; the radius plays no
  // part.
  expectNear(model.position(), collider - up * 0.3f);
}

// Model still casts once in each of the three frames, so a total of 3 leaves none for Loose.
TEST_F(WheelVisuals, WithoutItsColliderTheModelStaysPut) {
  load({0, 0, 0});
  SceneObject loose = world.obj("Loose");
  Quat before = loose.rotation();
  world.frames(3);
  expectNear(loose.localPosition(), {1, 2, 3});
  EXPECT_LT(angleBetween(loose.rotation(), before), 1e-3f);
  EXPECT_EQ(ground.casts, 3) << "only the wheel with a collider casts";
}

}  // namespace
}  // namespace pk
