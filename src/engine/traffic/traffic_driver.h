#pragma once
// A traffic car as a pure step: its pose, speed and route in; wheel commands out.
#include <vector>

#include "platform/math.h"

namespace pk::engine::traffic {

struct TrafficTuning {
  float speed = 6;           // m/s cruising
  float motorTorque = 700;   // N·m on each driven wheel at most
  float brakeTorque = 2000;  // N·m on each wheel at most
  float maxSteer = 35;       // degrees
  float steerRate = 90;      // degrees per second
  float reach = 3;           // metres: a waypoint this close counts as passed
  float turnSpeed = 0.4f;    // share of the cruising speed kept through a right-angle turn
};

struct TrafficState {
  size_t next = 0;  // the waypoint driven at
  int laps = 0;     // times the route was completed
  float steer = 0;
};

struct TrafficSensors {
  Vec3 position;
  Vec3 forward;           // the car's forward axis in the world
  float forwardSpeed = 0; // m/s along it
};

struct TrafficCommand {
  float motorTorque = 0;
  float brakeTorque = 0;
  float steerAngle = 0;
};

// One fixed step: steer toward the next waypoint, hold the speed, slow for sharp turns,
// start over at the end of the route. No waypoints: stand with the brakes on.
TrafficCommand stepTraffic(const TrafficTuning& tune, TrafficState& state, const std::vector<Vec3>& waypoints,
                           const TrafficSensors& sensors, float dt);

}  // namespace pk::engine::traffic
