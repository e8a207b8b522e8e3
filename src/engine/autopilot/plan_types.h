#pragma once
// Value types of the parking planner, in the ground plane of one level: a right-handed
// plane frame (X along the world's z, Y along the world's x) so that a positive heading
// change is a positive steer, and curvature > 0 turns that way.
#include <cmath>
#include <cstdint>
#include <vector>

namespace pk::engine::autopilot {

inline constexpr double kTau = 6.283185307179586;

inline double wrapAngle(double a) {  // to (-pi, pi]
  a = std::fmod(a + kTau / 2, kTau);
  if (a < 0) a += kTau;
  return a - kTau / 2;
}

struct Pose {
  double x = 0, y = 0;  // metres
  double heading = 0;   // radians; forward is (cos, sin)
};

// The car in its own frame, measured along its forward axis from the rear axle.
struct CarShape {
  double rearOverhang = 1;  // rear axle to the back of the body
  double length = 4.2;
  double width = 1.8;
  double wheelbase = 2.6;
  double maxCurvature = 0.18;  // 1/m the planner may use (tighter than full lock, for slack)
  double frontOfBody() const { return length - rearOverhang; }
  double centreOffset() const { return length / 2 - rearOverhang; }  // rear axle to body centre
};

// An obstacle's footprint: a rectangle in the plane.
struct Footprint {
  double cx = 0, cy = 0;
  double hx = 0, hy = 0;  // half sizes along its own axes
  double angle = 0;       // of its x axis
  uint32_t object = UINT32_MAX;
};

struct PathPoint {
  Pose pose;
  int direction = 1;  // +1 forward, -1 backwards
};

// A path as poses of the rear axle every few centimetres; the direction changes between
// segments only.
using Path = std::vector<PathPoint>;

// The footprint of the car at a rear-axle pose.
inline Footprint carFootprint(const CarShape& car, const Pose& p, double grow = 0) {
  double c = car.centreOffset();
  return {p.x + c * std::cos(p.heading), p.y + c * std::sin(p.heading), car.length / 2 + grow,
          car.width / 2 + grow, p.heading, UINT32_MAX};
}

// Distance between two rectangles (0 when they overlap).
double footprintDistance(const Footprint& a, const Footprint& b);

}  // namespace pk::engine::autopilot
