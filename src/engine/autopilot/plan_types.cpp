/*
 * Measures the gap between two turned rectangles: a corner of one inside the other or a pair of
 * crossing edges gives 0, and failing both, the smallest corner-to-edge distance is the answer.
 */
#include "engine/autopilot/plan_types.h"

#include <algorithm>
#include <array>

namespace pk::engine::autopilot {

namespace {

using Pt = std::array<double, 2>;

std::array<Pt, 4> corners(const Footprint& f) {
  double c = std::cos(f.angle), s = std::sin(f.angle);
  std::array<Pt, 4> out;
  // Corners run in order round the rectangle, so each one and the next make an edge;
  // footprintDistance relies on this.
  const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    double lx = sx[i] * f.hx, ly = sy[i] * f.hy;
    out[size_t(i)] = {f.cx + lx * c - ly * s, f.cy + lx * s + ly * c};
  }
  return out;
}

bool inside(const Footprint& f, const Pt& p) {
  double dx = p[0] - f.cx, dy = p[1] - f.cy;
  double c = std::cos(f.angle), s = std::sin(f.angle);
  return std::abs(dx * c + dy * s) <= f.hx && std::abs(-dx * s + dy * c) <= f.hy;
}

double pointSegment(const Pt& p, const Pt& a, const Pt& b) {
  double dx = b[0] - a[0], dy = b[1] - a[1];
  double len2 = dx * dx + dy * dy;
  // An edge of no length has no direction, so t stays 0 and the distance is to a.
  double t = len2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

bool segmentsCross(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  auto orient = [](const Pt& p, const Pt& q, const Pt& r) {
    return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
  };
  double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  // Edges that merely touch may count as not crossing; pointSegment then gives 0 for them.
  return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0));
}

}  // namespace

double footprintDistance(const Footprint& a, const Footprint& b) {
  auto ca = corners(a), cb = corners(b);
  for (auto& p : ca)
    if (inside(b, p)) return 0;
  for (auto& p : cb)
    if (inside(a, p)) return 0;
  double best = 1e18;
  for (int i = 0; i < 4; ++i) {
    const Pt &a0 = ca[size_t(i)], &a1 = ca[size_t((i + 1) % 4)];
    for (int j = 0; j < 4; ++j) {
      const Pt &b0 = cb[size_t(j)], &b1 = cb[size_t((j + 1) % 4)];
      // Catches a plus shape: half sizes 3 by 1 and 1 by 3 on one centre overlap with no corner
      // inside.
      if (segmentsCross(a0, a1, b0, b1)) return 0;
      best = std::min({best, pointSegment(a0, b0, b1), pointSegment(a1, b0, b1),
                       pointSegment(b0, a0, a1), pointSegment(b1, a0, a1)});
    }
  }
  return best;
}

}  // namespace pk::engine::autopilot
