#include "engine/level/deck.h"

#include <algorithm>
#include <cmath>

namespace pk::engine::level {

float floorAt(const std::vector<Level::Deck>& decks, float x, float z) {
  float best = 0;
  for (const Level::Deck& d : decks) {
    // Into the deck's frame: u across it (its +x), v along it (its +z).
    float h = d.heading * 3.14159265f / 180.0f, dx = x - d.x, dz = z - d.z;
    float u = dx * std::cos(h) - dz * std::sin(h), v = dx * std::sin(h) + dz * std::cos(h);
    float floor = 0;
    if (std::fabs(u) <= d.width / 2 && std::fabs(v) <= d.length / 2) floor = d.height;
    else if (std::fabs(u - d.rampAt) <= d.rampWidth / 2 && v < -d.length / 2 && v >= -d.length / 2 - d.rampLength)
      floor = d.height * (v + d.length / 2 + d.rampLength) / d.rampLength;
    best = std::max(best, floor);
  }
  return best;
}

}  // namespace pk::engine::level
