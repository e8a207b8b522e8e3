// The player's cameras: each mode's place about the car, a wall keeping the chase camera in
// front, and following whichever car is the active one.
#include <cmath>
#include <string>

#include "support/physics_fixture.h"

namespace pk::test {
namespace {

using VehicleCameras = PhysicsFixture;

TEST_F(VehicleCameras, FollowTheActivePlayerCar) {
  json cams = json::array();
  const char* modes[] = {"chase", "top", "driver", "side"};
  for (int i = 0; i < 4; ++i)
    cams.push_back({{"name", i ? "driveCam" + std::to_string(i) : "driveCam"},
                    {"components", {{"camera", json::object()},
                                    // the last two take their mode from their names
                                    {"vehicleCamera", i < 2 ? json{{"mode", modes[i]}} : json::object()}}}});
  load({ground(), car("car1", {-20, 0.05f, 0}, 0, {{"active", false}}), car("car2", {10, 0.05f, 5}, 90),
        {{"name", "Cams"}, {"children", cams}},
        {{"name", "wall"}, {"active", false}, {"position", {0, 2, 5}},
         {"components", {{"collider", {{"size", {1, 4, 20}}}}}}}});
  world.frames(1);
  Vec3 carAt = world.obj("car2").position();
  Vec3 carFwd = world.obj("car2").forward();  // +x
  SceneObject chase = world.obj("driveCam"), top = world.obj("driveCam1");
  SceneObject seat = world.obj("driveCam2"), side = world.obj("driveCam3");
  // Chase: behind and above, looking at the car.
  Vec3 back = chase.position() - carAt;
  EXPECT_LT(dot(back, carFwd), -5);
  EXPECT_GT(back.y, 2);
  EXPECT_GT(dot(chase.forward(), (carAt - chase.position()).normalized()), 0.95f);
  // High above; in the driver's seat looking ahead; off to the side and low.
  EXPECT_GT(top.position().y - carAt.y, 10);
  EXPECT_LT(distance(seat.position(), carAt), 1.5f);
  EXPECT_GT(dot(seat.forward(), carFwd), 0.99f);
  EXPECT_LT(side.position().y - carAt.y, 2);
  EXPECT_GT(std::abs(dot(side.position() - carAt, world.obj("car2").right())), 5);

  // The chase camera keeps up with the car as it drives off.
  drive(1, 0, 120);
  EXPECT_LT(distance(chase.position(), world.obj("car2").position() - carFwd * 6.5f + Vec3{0, 2.6f, 0}), 2.5f);
  // A wall behind the car keeps the chase camera in front of it.
  seconds(3);  // standing
  Vec3 parked = world.obj("car2").position();
  world.obj("wall").setPosition({parked.x - 3.5f, 2, parked.z});
  world.obj("wall").setActive(true);
  world.frames(60);
  EXPECT_GT(chase.position().x, parked.x - 3);
  EXPECT_LT(distance(chase.position(), parked), 4);
  // Switching cars: the camera follows whichever is the active player car.
  world.obj("car2").setActive(false);
  world.obj("car1").setActive(true);
  world.frames(1);
  EXPECT_LT(distance(chase.position(), world.obj("car1").position()), 8);
}

}  // namespace
}  // namespace pk::test
