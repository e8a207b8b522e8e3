/*
 * Turns a stick's position into single arrow presses; the gap between the 0.6 press and 0.3
 * release thresholds keeps jitter from repeating one.
 */
#include "engine/ui/stick_keys.h"

#include <cmath>

namespace pk::engine {

std::optional<MenuKey> StickKeys::update(float x, float y) {
  float ax = std::abs(x), ay = std::abs(y);
  if (latched_) {
    if (ax < 0.3f && ay < 0.3f) latched_ = false;
    return std::nullopt;
  }
  if (ax < 0.6f && ay < 0.6f) return std::nullopt;
  latched_ = true;
  if (ax >= ay) return x < 0 ? MenuKey::Left : MenuKey::Right;
  return y < 0 ? MenuKey::Up : MenuKey::Down;
}

}  // namespace pk::engine
