/*
 * Joins two poses by arcs and straights in closed form and turns a chosen join into sampled poses.
 * dubinsPaths scales the problem to a turning radius of one, solves each word for its three
 * lengths, then replays every candidate through advance before keeping it. sampleDubins steps
 * along with the same advance, so the check and the samples share one model of motion. Nothing is
 * remembered between calls.
 */
#include "engine/autopilot/dubins.h"

#include <algorithm>
#include <cmath>

namespace pk::engine::autopilot {

namespace {

// fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -π/2 becomes
// 3π/2. Arc lengths must not be negative, as a word drives one way only.
double mod2pi(double a) {
  a = std::fmod(a, kTau);
  return a < 0 ? a + kTau : a;
}

}  // namespace

Pose advance(const Pose& p, double k, double s) {
  // A straight is handled apart because the arc formula divides by k.
  if (std::abs(k) < 1e-9)
    return {p.x + s * std::cos(p.heading), p.y + s * std::sin(p.heading), p.heading};
  // From the origin at heading 0, k = 0.25 and s = 2π give heading π/2 and the point (4, 4). A
  // negative s runs the same circle backwards.
  double h = p.heading + k * s;
  return {p.x + (std::sin(h) - std::sin(p.heading)) / k, p.y - (std::cos(h) - std::cos(p.heading)) / k,
          wrapAngle(h)};
}

std::vector<DubinsPath> dubinsPaths(const Pose& from, const Pose& to, double radius) {
  double dx = to.x - from.x, dy = to.y - from.y;
  // From here on lengths are in radii and angles are measured from the line to the goal; add turns
  // lengths back into metres.
  double d = std::hypot(dx, dy) / radius;
  double th = std::atan2(dy, dx);
  double a = mod2pi(from.heading - th), b = mod2pi(to.heading - th);
  double sa = std::sin(a), sb = std::sin(b), ca = std::cos(a), cb = std::cos(b), cab = std::cos(a - b);
  std::vector<DubinsPath> out;
  auto add = [&](int t0, int t1, int t2, double l0, double l1, double l2) {
    DubinsPath p{{{t0, l0 * radius}, {t1, l1 * radius}, {t2, l2 * radius}}};
    // Keep only words that really end on the goal: a guard against a degenerate case.
    Pose q = from;
    for (auto& s : p.seg) q = advance(q, s.turn / radius, s.length);
    if (std::hypot(q.x - to.x, q.y - to.y) < 1e-3 && std::abs(wrapAngle(q.heading - to.heading)) < 1e-3)
      out.push_back(p);
  };
  // psq is the straight's squared length. With radius 5, a goal 10 m dead ahead at the same
  // heading gives d = 2, psq = 4 and arcs of 0: a 10 m straight.
  double psq = 2 + d * d - 2 * cab + 2 * d * (sa - sb);  // LSL
  if (psq >= 0) {
    double t = std::atan2(cb - ca, d + sa - sb);
    add(1, 0, 1, mod2pi(-a + t), std::sqrt(psq), mod2pi(b - t));
  }
  psq = 2 + d * d - 2 * cab + 2 * d * (sb - sa);  // RSR
  if (psq >= 0) {
    double t = std::atan2(ca - cb, d - sa + sb);
    add(-1, 0, -1, mod2pi(a - t), std::sqrt(psq), mod2pi(-b + t));
  }
  // Negative when the two turning circles overlap, which leaves no crossing tangent between them.
  psq = -2 + d * d + 2 * cab + 2 * d * (sa + sb);  // LSR
  if (psq >= 0) {
    double p = std::sqrt(psq);
    double t = std::atan2(-ca - cb, d + sa + sb) - std::atan2(-2.0, p);
    add(1, 0, -1, mod2pi(-a + t), p, mod2pi(-b + t));
  }
  psq = -2 + d * d + 2 * cab - 2 * d * (sa + sb);  // RSL
  if (psq >= 0) {
    double p = std::sqrt(psq);
    double t = std::atan2(ca + cb, d - sa - sb) - std::atan2(2.0, p);
    add(-1, 0, 1, mod2pi(a - t), p, mod2pi(b - t));
  }
  // c is the cosine that fixes the middle arc; beyond 1 in size, the outer circles lie too far
  // apart for one circle to touch both.
  double c = (6 - d * d + 2 * cab + 2 * d * (sa - sb)) / 8;  // RLR
  if (std::abs(c) <= 1) {
    double p = mod2pi(kTau - std::acos(c));
    double t = mod2pi(a - std::atan2(ca - cb, d - sa + sb) + p / 2);
    add(-1, 1, -1, t, p, mod2pi(a - b - t + p));
  }
  c = (6 - d * d + 2 * cab + 2 * d * (sb - sa)) / 8;  // LRL
  if (std::abs(c) <= 1) {
    double p = mod2pi(kTau - std::acos(c));
    double t = mod2pi(-a + std::atan2(-ca + cb, d + sa - sb) + p / 2);
    add(1, -1, 1, t, p, mod2pi(b - a - t + p));
  }
  std::sort(out.begin(), out.end(), [](auto& x, auto& y) { return x.length() < y.length(); });
  return out;
}

void sampleDubins(const Pose& from, const DubinsPath& path, double radius, int direction,
                  double step, Path& out) {
  // Backwards, the car turned round drives the word forwards.
  Pose q = from;
  if (direction < 0) q.heading = wrapAngle(q.heading + kTau / 2);
  auto emit = [&](const Pose& v) {
    Pose real = v;
    if (direction < 0) real.heading = wrapAngle(v.heading + kTau / 2);
    out.push_back({real, direction});
  };
  for (const DubinsSegment& s : path.seg) {
    if (s.length <= 1e-9) continue;
    // Rounding up keeps the spacing within step and puts a sample on the segment's end: 0.5 m at
    // step 0.2 gives three samples. The starting pose itself is not emitted.
    int n = std::max(1, int(std::ceil(s.length / step)));
    double k = s.turn / radius;
    Pose start = q;
    for (int i = 1; i <= n; ++i) emit(advance(start, k, s.length * i / n));
    q = advance(start, k, s.length);
  }
}

}  // namespace pk::engine::autopilot
