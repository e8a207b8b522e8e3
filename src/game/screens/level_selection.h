#pragma once
// The three level-selection screens: one behaviour parameterised by mode.
#include "game/state/parking_mode.h"
#include "platform/behaviour.h"

namespace pk {

template <ParkingMode M> class LevelSelection : public Behaviour {
 public:
  // The chosen level, carried into the mode's gameplay scene; 0 when none.
  static inline int32_t levelNo = 0;
};

class PracticeLevels : public LevelSelection<ParkingMode::Practice> {};
class BasementLevels : public LevelSelection<ParkingMode::Basement> {};
class RoadLevels : public LevelSelection<ParkingMode::Road> {};

}  // namespace pk
