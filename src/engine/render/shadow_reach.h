#pragma once
// Which draws a sun shadow can fall on, so the rest skip the shadow lookup per pixel. Boxes are
// seen from the sun: across the light (a, b) and along it (depth, growing away from the sun).
#include <cstdint>
#include <vector>

namespace pk::engine {

struct SunBox {
  float aLo = 0, aHi = 0, bLo = 0, bHi = 0, dLo = 0, dHi = 0;
  uint32_t object = 0;
};

// True when some caster overlaps the receiver across the light and part of it lies nearer the
// sun than part of the receiver. A caster shades itself only when selfShadows (not convex).
inline bool shadowCanReach(const std::vector<SunBox>& casters, const SunBox& receiver, bool selfShadows) {
  for (const SunBox& c : casters) {
    if (c.object == receiver.object && !selfShadows) continue;
    if (c.aLo < receiver.aHi && receiver.aLo < c.aHi && c.bLo < receiver.bHi && receiver.bLo < c.bHi &&
        c.dLo < receiver.dHi)
      return true;
  }
  return false;
}

}  // namespace pk::engine
