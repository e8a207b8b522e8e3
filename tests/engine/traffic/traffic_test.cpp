// Traffic cars following their routes, and the cameras that follow the player's car.
#include <cmath>
#include <map>

#include "engine/traffic/traffic_driver.h"
#include "support/physics_fixture.h"

namespace pk::test {
namespace {

using namespace engine::traffic;

TEST(TrafficDriver, SteersTowardTheNextWaypointAndLoops) {
  TrafficTuning tune;
  TrafficState st;
  std::vector<Vec3> route = {{10, 0, 10}, {0, 0, 20}};
  TrafficSensors s{{0, 0, 0}, {0, 0, 1}, 0};
  TrafficCommand c = stepTraffic(tune, st, route, s, 0.02f);
  EXPECT_GT(c.steerAngle, 0);  // the waypoint lies to the right
  EXPECT_GT(c.motorTorque, 0);
  EXPECT_EQ(c.brakeTorque, 0);
  // Close to a waypoint: on to the next; past the last: back to the first, one lap done.
  s.position = {10, 0, 9};
  stepTraffic(tune, st, route, s, 0.02f);
  EXPECT_EQ(st.next, 1u);
  s.position = {0, 0, 19};
  stepTraffic(tune, st, route, s, 0.02f);
  EXPECT_EQ(st.next, 0u);
  EXPECT_EQ(st.laps, 1);
  // Too fast for the turn ahead: brakes.
  s = {{0, 0, 0}, {0, 0, 1}, 20};
  EXPECT_GT(stepTraffic(tune, st, route, s, 0.02f).brakeTorque, 0);
  // No route: it stands.
  EXPECT_GT(stepTraffic(tune, st, {}, s, 0.02f).brakeTorque, 0);
}

json waypoint(const std::string& name, Vec3 at, json children = json::array(), bool active = true) {
  return {{"name", name}, {"active", active}, {"position", {at.x, at.y, at.z}}, {"children", children}};
}

TEST_F(PhysicsFixture, ATrafficCarDrivesItsRouteRoundAndRound) {
  // A 30 m square; a nested waypoint counts after its parent, an inactive one not at all.
  json route = {{"name", "route1"},
                {"children", json::array({waypoint("p1", {30, 0, 0}),
                                          waypoint("p2", {30, 0, 30}, json::array({waypoint("p2a", {15, 0, 30})})),
                                          waypoint("off", {100, 0, 100}, json::array(), false),
                                          waypoint("p3", {0, 0, 30}), waypoint("p4", {0, 0, 0})})}};
  json taxi = {{"prefab", "traffic_car"}, {"name", "taxi"}, {"position", {0, 0.05, 0}}, {"euler", {0, 90, 0}},
               {"components", {{"traffic", {{"route", "../route1"}}}}}};
  load({ground({}, 300), {{"name", "Road"}, {"children", json::array({route, taxi})}}});
  world.frames(2);
  const auto* car = traffic.car(world.obj("taxi").index());
  ASSERT_NE(car, nullptr);
  std::vector<std::string> names;
  for (uint32_t w : car->waypoints) names.push_back(scene().data(w).name);
  EXPECT_EQ(names, (std::vector<std::string>{"p1", "p2", "p2a", "p3", "p4"}));

  std::map<std::string, float> closest;
  for (int f = 0; f < 60 * 60 && car->state.laps < 1; ++f) {
    world.frames(1);
    for (auto& n : names) {
      float d = distance(world.obj("taxi").position(), world.obj(n).position());
      closest[n] = closest.count(n) ? std::min(closest[n], d) : d;
    }
  }
  EXPECT_EQ(car->state.laps, 1);
  for (auto& [n, d] : closest) EXPECT_LT(d, car->tune.reach + 0.5f) << n;
  EXPECT_GT(world.obj("taxi").position().y, -0.1f);  // on its wheels, upright
  EXPECT_GT(world.obj("taxi").up().y, 0.95f);
  // The wheel models follow their colliders (the game's wheel visuals over this physics).
  EXPECT_NE(data("taxi/wheelRL").wheelCollider->rpm, 0);
  EXPECT_NEAR(world.obj("taxi/wheelRLModel").position().y, 0.36f, 0.03f);
}

TEST_F(PhysicsFixture, VehicleCamerasFollowTheActivePlayerCar) {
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
