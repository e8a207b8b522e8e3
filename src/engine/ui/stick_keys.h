#pragma once
// A gamepad's stick as menu arrows: one press each time it is pushed past half way, and
// again only after it has come back near the middle.
#include <optional>

#include "engine/core/engine.h"

namespace pk::engine {

class StickKeys {
 public:
  // The stick's position (-1..1 each way, y down); the arrow it presses now, if any.
  std::optional<MenuKey> update(float x, float y);

 private:
  bool latched_ = false;
};

}  // namespace pk::engine
