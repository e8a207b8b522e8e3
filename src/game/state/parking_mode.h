#pragma once
// The three parking modes and the level numbers that belong to each.
#include <cstdint>

namespace pk {

enum class ParkingMode { Practice, Basement, Road };

// Levels are numbered globally: Practice 1-21, Basement 22-42, Road 43-63.
constexpr int32_t firstLevel(ParkingMode m) {
  return m == ParkingMode::Practice ? 1 : m == ParkingMode::Basement ? 22 : 43;
}
constexpr int32_t lastLevel(ParkingMode m) { return firstLevel(m) + 20; }
constexpr bool levelInMode(ParkingMode m, int32_t level) {
  return level >= firstLevel(m) && level <= lastLevel(m);
}

// The clock scale while a pause, completion or failure panel is shown.
inline constexpr float frozenTimeScale = 0.01f;

}  // namespace pk
