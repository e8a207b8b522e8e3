#include "engine/physics/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pk::engine {

namespace {

struct P {
  double x, z;
};

std::array<P, 4> corners(const PlanBox& b) {
  double vx = -b.uz, vz = b.ux;
  std::array<P, 4> out;
  int k = 0;
  for (double su : {-1.0, 1.0})
    for (double sv : {-1.0, 1.0})
      out[size_t(k++)] = {b.cx + su * b.hu * b.ux + sv * b.hv * vx, b.cz + su * b.hu * b.uz + sv * b.hv * vz};
  std::swap(out[2], out[3]);  // round the outline: (-,-) (-,+) (+,+) (+,-)
  return out;
}

// How far the point lies outside the box along each of its axes (0 inside).
double outside(const PlanBox& b, P p) {
  double dx = p.x - b.cx, dz = p.z - b.cz;
  double u = std::abs(dx * b.ux + dz * b.uz) - b.hu, v = std::abs(-dx * b.uz + dz * b.ux) - b.hv;
  return std::hypot(std::max(u, 0.0), std::max(v, 0.0));
}

// Two boxes overlap unless one of their four axes separates them.
bool overlap(const PlanBox& a, const PlanBox& b) {
  double dx = b.cx - a.cx, dz = b.cz - a.cz;
  for (const PlanBox* o : {&a, &b})
    for (int k = 0; k < 2; ++k) {
      double ax = k ? -o->uz : o->ux, az = k ? o->ux : o->uz;
      auto reach = [&](const PlanBox& r) {
        return r.hu * std::abs(r.ux * ax + r.uz * az) + r.hv * std::abs(-r.uz * ax + r.ux * az);
      };
      if (std::abs(dx * ax + dz * az) > reach(a) + reach(b)) return false;
    }
  return true;
}

}  // namespace

PlanBox planBox(const PhysicsWorld::SolidPart& p) {
  Vec3 axes[3] = {p.rotation.rotate({1, 0, 0}), p.rotation.rotate({0, 1, 0}), p.rotation.rotate({0, 0, 1})};
  double half[3] = {p.halfExtents.x, p.halfExtents.y, p.halfExtents.z};
  // The outline's first axis along whichever box axis lies flattest.
  Vec3 a = std::hypot(axes[0].x, axes[0].z) >= std::hypot(axes[2].x, axes[2].z) ? axes[0] : axes[2];
  PlanBox b;
  double len = std::hypot(double(a.x), double(a.z));
  if (len > 1e-9) b.ux = a.x / len, b.uz = a.z / len;
  b.cx = p.center[0];
  b.cz = p.center[2];
  double vertical = 0;
  for (int k = 0; k < 3; ++k) {
    b.hu += half[k] * std::abs(axes[k].x * b.ux + axes[k].z * b.uz);
    b.hv += half[k] * std::abs(-axes[k].x * b.uz + axes[k].z * b.ux);
    vertical += half[k] * std::abs(axes[k].y);
  }
  b.bottom = p.center[1] - vertical;
  b.top = p.center[1] + vertical;
  return b;
}

double planGap(const PlanBox& a, const PlanBox& b) {
  if (overlap(a, b)) return 0;
  // Apart, the nearest points of two boxes include a corner of one of them.
  double best = 1e18;
  for (P c : corners(a)) best = std::min(best, outside(b, c));
  for (P c : corners(b)) best = std::min(best, outside(a, c));
  return best;
}

}  // namespace pk::engine
