/*
 * Lists ways to join two poses with three arcs or straights, and turns a chosen one into poses.
 * reedsSheppPaths moves the goal into the start's frame at radius 1, runs the base solvers on it
 * and its mirrored and reversed forms, and keeps a word only if driving it ends on the goal.
 * sampleShot needs the same start and radius, since segments store just turn signs and lengths.
 */
#include "engine/autopilot/reeds_shepp.h"

#include <algorithm>
#include <cmath>

#include "engine/autopilot/dubins.h"

namespace pk::engine::autopilot {

namespace {

// Gives [-pi, pi), not [0, 2pi): an arc of 3/2 pi comes out as -pi/2, which the solvers' sign
// checks on t refuse.
double mod2pi(double a) { return wrapAngle(a); }

void polar(double x, double y, double& r, double& theta) {
  r = std::hypot(x, y);
  theta = std::atan2(y, x);
}

// The base words in the start's frame, radius 1: (t, u, v) as in the classic derivation.
bool lpSpLp(double x, double y, double phi, double& t, double& u, double& v) {
  polar(x - std::sin(phi), y - 1 + std::cos(phi), u, t);
  if (t < 0) return false;
  v = mod2pi(phi - t);
  return v >= 0;
}

bool lpSpRp(double x, double y, double phi, double& t, double& u, double& v) {
  double u1, t1;
  polar(x + std::sin(phi), y - 1 - std::cos(phi), u1, t1);
  u1 *= u1;
  // The straight crosses between circles turning opposite ways, so their centres must be at least
  // 2 apart; a squared distance of 13 leaves u = 3.
  if (u1 < 4) return false;
  u = std::sqrt(u1 - 4);
  double theta = std::atan2(2.0, u);
  t = mod2pi(t1 + theta);
  v = mod2pi(t - phi);
  return t >= 0 && v >= 0;
}

bool lpRmL(double x, double y, double phi, double& t, double& u, double& v) {
  double xi = x - std::sin(phi), eta = y - 1 + std::cos(phi), u1, theta;
  polar(xi, eta, u1, theta);
  // Two outer circles that both touch the middle one have centres at most 4 apart; beyond that
  // asin has no value. At exactly 4, u is -pi, a half turn backwards.
  if (u1 > 4) return false;
  u = -2 * std::asin(u1 / 4);
  t = mod2pi(theta + u / 2 + kTau / 2);
  v = mod2pi(phi - t + u);
  return t >= 0 && u <= 0;
}

}  // namespace

double ShotPath::length() const {
  return std::abs(seg[0].length) + std::abs(seg[1].length) + std::abs(seg[2].length);
}

int ShotPath::reversals() const {
  int n = 0, last = 0;
  for (const ShotSegment& s : seg) {
    // A zero-length piece has no direction of its own; lengths 2, 0, -1 count one reversal.
    if (std::abs(s.length) < 1e-6) continue;
    int d = s.length > 0 ? 1 : -1;
    if (last && d != last) ++n;
    last = d;
  }
  return n;
}

std::vector<ShotPath> reedsSheppPaths(const Pose& from, const Pose& to, double radius) {
  double dx = to.x - from.x, dy = to.y - from.y;
  double c = std::cos(from.heading), s = std::sin(from.heading);
  double x = (c * dx + s * dy) / radius, y = (-s * dx + c * dy) / radius;
  double phi = wrapAngle(to.heading - from.heading);
  std::vector<ShotPath> out;
  auto add = [&](int a, int b, int d, double t, double u, double v) {
    ShotPath p{{{a, t * radius}, {b, u * radius}, {d, v * radius}}};
    // Straights carry no turn; arcs of a word are measured in radians of the unit circle.
    Pose q = from;
    for (auto& sg : p.seg) q = advance(q, sg.turn / radius, sg.length);
    if (std::hypot(q.x - to.x, q.y - to.y) < 1e-3 && std::abs(wrapAngle(q.heading - to.heading)) < 1e-3)
      out.push_back(p);
  };
  double t, u, v;
  // CSC: as derived, time-reversed (x, phi negated), mirrored (y, phi negated), and both.
  if (lpSpLp(x, y, phi, t, u, v)) add(1, 0, 1, t, u, v);
  // A goal 5 radii straight behind is solved as 5 ahead, giving u = 5, then negated to drive back.
  if (lpSpLp(-x, y, -phi, t, u, v)) add(1, 0, 1, -t, -u, -v);
  if (lpSpLp(x, -y, -phi, t, u, v)) add(-1, 0, -1, t, u, v);
  if (lpSpLp(-x, -y, phi, t, u, v)) add(-1, 0, -1, -t, -u, -v);
  if (lpSpRp(x, y, phi, t, u, v)) add(1, 0, -1, t, u, v);
  if (lpSpRp(-x, y, -phi, t, u, v)) add(1, 0, -1, -t, -u, -v);
  if (lpSpRp(x, -y, -phi, t, u, v)) add(-1, 0, 1, t, u, v);
  if (lpSpRp(-x, -y, phi, t, u, v)) add(-1, 0, 1, -t, -u, -v);
  // CCC, then the same words driven from the goal's end.
  if (lpRmL(x, y, phi, t, u, v)) add(1, -1, 1, t, u, v);
  if (lpRmL(-x, y, -phi, t, u, v)) add(1, -1, 1, -t, -u, -v);
  if (lpRmL(x, -y, -phi, t, u, v)) add(-1, 1, -1, t, u, v);
  if (lpRmL(-x, -y, phi, t, u, v)) add(-1, 1, -1, -t, -u, -v);
  double xb = x * std::cos(phi) + y * std::sin(phi), yb = x * std::sin(phi) - y * std::cos(phi);
  // Solved from the goal's end, the first arc found is the last one driven, so t and v swap
  // places.
  if (lpRmL(xb, yb, phi, t, u, v)) add(1, -1, 1, v, u, t);
  if (lpRmL(-xb, yb, -phi, t, u, v)) add(1, -1, 1, -v, -u, -t);
  if (lpRmL(xb, -yb, -phi, t, u, v)) add(-1, 1, -1, v, u, t);
  if (lpRmL(-xb, -yb, phi, t, u, v)) add(-1, 1, -1, -v, -u, -t);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.length() < b.length(); });
  return out;
}

void sampleShot(const Pose& from, const ShotPath& path, double radius, double step, Path& out) {
  Pose q = from;
  for (const ShotSegment& s : path.seg) {
    double len = std::abs(s.length);
    if (len <= 1e-9) continue;
    // Rounding up keeps the spacing within step: 0.25 m at 0.1 gives 3 pieces. The start pose
    // itself is not added.
    int n = std::max(1, int(std::ceil(len / step)));
    double k = s.turn / radius;
    int dir = s.length > 0 ? 1 : -1;
    for (int i = 1; i <= n; ++i) out.push_back({advance(q, k, s.length * i / n), dir});
    q = advance(q, k, s.length);
  }
}

}  // namespace pk::engine::autopilot
