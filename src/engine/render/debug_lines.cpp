/*
 * Approximates a sphere by three circles of straight segments, appended to the recorder's lines in
 * its current colour.
 */
#include "engine/render/debug_lines.h"

#include <cmath>

namespace pk::engine {

void LineRecorder::drawWireSphere(Vec3 c, float r) {
  const int n = kSphereSegments;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < n; ++i) {
      auto at = [&](int k) {
        float a = 2 * kPi * float(k) / n, u = std::cos(a) * r, v = std::sin(a) * r;
        return axis == 0 ? c + Vec3{0, u, v} : (axis == 1 ? c + Vec3{u, 0, v} : c + Vec3{u, v, 0});
      };
      // The last segment ends at a full turn, which closes the circle.
      lines.push_back({at(i), at(i + 1), color_});
    }
}

}  // namespace pk::engine
