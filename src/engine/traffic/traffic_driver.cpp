#include "engine/traffic/traffic_driver.h"

#include <algorithm>
#include <cmath>

namespace pk::engine::traffic {

namespace {
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Signed heading change in degrees from direction a to direction b, seen from above.
float turnAngle(Vec3 a, Vec3 b) {
  a = flat(a);
  b = flat(b);
  float c = a.z * b.x - a.x * b.z;  // positive turns right (+x from +z)
  return std::atan2(c, dot(a, b)) * kRadToDeg;
}
}  // namespace

TrafficCommand stepTraffic(const TrafficTuning& tune, TrafficState& state, const std::vector<Vec3>& waypoints,
                           const TrafficSensors& s, float dt) {
  TrafficCommand cmd;
  if (waypoints.empty()) {
    cmd.brakeTorque = tune.brakeTorque;
    return cmd;
  }
  size_t n = waypoints.size();
  if (state.next >= n) state.next = 0;
  // Passing one waypoint per step is plenty at traffic speeds.
  if (flat(waypoints[state.next] - s.position).length() < tune.reach) {
    if (++state.next == n) {
      state.next = 0;
      ++state.laps;
    }
  }
  Vec3 target = waypoints[state.next];
  Vec3 toTarget = target - s.position;
  float angle = turnAngle(s.forward, toTarget);
  float want = std::clamp(angle, -tune.maxSteer, tune.maxSteer);
  float turn = tune.steerRate * dt;
  state.steer += std::clamp(want - state.steer, -turn, turn);
  cmd.steerAngle = state.steer;

  // Slow for the heading change needed now and for the corner at the waypoint ahead.
  float sharp = std::abs(angle);
  Vec3 after = waypoints[(state.next + 1) % n] - target;
  float dist = flat(toTarget).length();
  if (n > 1 && dist < tune.reach * 4 && flat(after).length() > 1e-3f)
    sharp = std::max(sharp, std::abs(turnAngle(toTarget, after)) * (1 - dist / (tune.reach * 4)));
  float keep = 1 - (1 - tune.turnSpeed) * std::clamp(sharp / 90.0f, 0.0f, 1.0f);
  float desired = tune.speed * keep;

  float err = desired - s.forwardSpeed;
  if (err > 0) cmd.motorTorque = tune.motorTorque * std::clamp(err / 2.0f, 0.0f, 1.0f);
  else if (err < -0.5f) cmd.brakeTorque = tune.brakeTorque * std::clamp((-err - 0.5f) / 3.0f, 0.0f, 1.0f);
  return cmd;
}

}  // namespace pk::engine::traffic
