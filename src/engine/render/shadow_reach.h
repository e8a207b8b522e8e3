#pragma once
// Which draws a sun shadow can fall on, so the rest skip the shadow lookup per pixel. Boxes are
// seen from the sun: across the light (a, b) and along it (depth, growing away from the sun).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace pk::engine {

struct SunBox {
  float aLo = 0, aHi = 0, bLo = 0, bHi = 0, dLo = 0, dHi = 0;
  uint32_t object = 0;
  // In the world: a receiver's own box, or the room a caster's shadow can fall in. Unbounded
  // unless set.
  float lo[3] = {-1e30f, -1e30f, -1e30f}, hi[3] = {1e30f, 1e30f, 1e30f};
};

// The box around eight world corners seen from a sun whose light runs along forward. A caster
// (drop >= 0) has its world box swept away from the sun until its shadow lies drop metres below
// its foot: nothing lower or further off can be shaded by it.
inline SunBox sunBoxOf(const Vec3 (&corner)[8], Vec3 right, Vec3 up, Vec3 forward, uint32_t object,
                       float drop = -1) {
  SunBox b{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f, object, {1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  auto grow = [&](Vec3 c) {
    const float p[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::min(b.lo[k], p[k]);
      b.hi[k] = std::max(b.hi[k], p[k]);
    }
  };
  for (const Vec3& c : corner) {
    float a = dot(c, right), u = dot(c, up), z = dot(c, forward);
    b.aLo = std::min(b.aLo, a), b.aHi = std::max(b.aHi, a);
    b.bLo = std::min(b.bLo, u), b.bHi = std::max(b.bHi, u);
    b.dLo = std::min(b.dLo, z), b.dHi = std::max(b.dHi, z);
    grow(c);
  }
  if (drop < 0) return b;
  float down = -forward.y;
  if (down < 0.05f) {  // a sun on the horizon throws shadows anywhere
    for (int k = 0; k < 3; ++k) b.lo[k] = -1e30f, b.hi[k] = 1e30f;
    return b;
  }
  float run = (b.hi[1] - b.lo[1] + drop) / down;
  for (const Vec3& c : corner) grow(c + forward * run);
  return b;
}

// True when some caster overlaps the receiver across the light, part of it lies nearer the sun
// than part of the receiver, and the receiver lies in the room its shadow can fall in. A caster
// shades itself only when selfShadows (not convex).
inline bool shadowCanReach(const std::vector<SunBox>& casters, const SunBox& receiver, bool selfShadows) {
  auto overlaps = [](const SunBox& c, const SunBox& r) {
    for (int k = 0; k < 3; ++k)
      if (c.lo[k] >= r.hi[k] || r.lo[k] >= c.hi[k]) return false;
    return true;
  };
  for (const SunBox& c : casters) {
    if (c.object == receiver.object && !selfShadows) continue;
    if (c.aLo < receiver.aHi && receiver.aLo < c.aHi && c.bLo < receiver.bHi && receiver.bLo < c.bHi &&
        c.dLo < receiver.dHi && overlaps(c, receiver))
      return true;
  }
  return false;
}

}  // namespace pk::engine
