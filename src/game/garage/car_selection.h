#pragma once
// The garage: browsing, buying and choosing one of the nine cars.
#include <cstdint>

#include "platform/behaviour.h"

namespace pk {

class CarSelection : public Behaviour {
 public:
  // The chosen car index 0-8, carried into every gameplay scene.
  static inline int32_t Counter = 0;
};

}  // namespace pk
