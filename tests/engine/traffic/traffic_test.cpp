// Traffic cars following their routes.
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

using TrafficRoutes = PhysicsFixture;

TEST_F(TrafficRoutes, ATrafficCarDrivesItsRouteRoundAndRound) {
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

}  // namespace
}  // namespace pk::test
